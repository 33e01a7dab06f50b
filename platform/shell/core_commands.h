#pragma once

#include <vector>

#include "shell/service.h"

namespace yarelo::shell {

// The shell's own commands: the application's name, version and identifier, and the window's
// title, inner size, maximized state and toggle maximize.
std::vector<Command> core_commands();

}  // namespace yarelo::shell
