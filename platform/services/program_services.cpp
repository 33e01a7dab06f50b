/*
 * Gathers the program's services into one list. The caller receives them in the order of the
 * push_back calls below, so log comes first and fs last.
 */
#include "services/program_services.h"

#include "services/dialog/service.h"
#include "services/fs/service.h"
#include "services/log/service.h"
#include "services/process/service.h"

namespace yarelo::services {

std::vector<shell::Service> program_services() {
  std::vector<shell::Service> services;
  services.push_back(log::service());
  services.push_back(process::service());
  services.push_back(dialog::service());
  services.push_back(fs::service());
  return services;
}

}  // namespace yarelo::services
