#pragma once

#include "shell/service.h"

namespace yarelo::services::log {

// The logging service as the shell registers it: its start step starts the host log with the
// default settings and makes it the process's logger; its command writes a record of the page.
shell::Service service();

}  // namespace yarelo::services::log
