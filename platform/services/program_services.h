#pragma once

#include <vector>

#include "shell/service.h"

namespace yarelo::services {

// The services of the program, in the order it registers them: log, process, dialog, fs.
std::vector<shell::Service> program_services();

}  // namespace yarelo::services
