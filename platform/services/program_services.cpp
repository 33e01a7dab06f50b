#include "services/program_services.h"

#include "services/dialog/dialog_service.h"
#include "services/file/file_commands.h"
#include "services/logging/logging_commands.h"
#include "services/process/process_commands.h"

namespace yarelo::services {

std::vector<shell::Service> program_services() {
  std::vector<shell::Service> services;
  services.push_back(logging_service());
  services.push_back(process_service());
  services.push_back(dialog_service());
  services.push_back(file_service());
  return services;
}

}  // namespace yarelo::services
