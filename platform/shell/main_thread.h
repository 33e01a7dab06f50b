#pragma once

#include <functional>

namespace yarelo::shell {

// Runs `task` on the main loop: at once when called there, else queued to it from any thread.
void run_on_main(std::function<void()> task);

}  // namespace yarelo::shell
