#pragma once

#include "shell/service.h"

namespace yarelo::services {

// The process service as the shell registers it: end the program with a code, restart it.
shell::Service process_service();

}  // namespace yarelo::services
