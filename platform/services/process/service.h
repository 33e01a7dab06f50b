#pragma once

#include "shell/service.h"

namespace yarelo::services::process {

// The process service as the shell registers it: end the program with a code, restart it.
shell::Service service();

}  // namespace yarelo::services::process
