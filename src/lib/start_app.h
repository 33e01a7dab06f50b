#pragma once

namespace yarelo {

inline constexpr int FATAL_EXIT_CODE = 101;

// Puts the application together and runs it: the exit code of the process, 0 when the window
// was closed and FATAL_EXIT_CODE after a fatal start-up failure, which it reports on standard error.
int start_app();

}  // namespace yarelo
