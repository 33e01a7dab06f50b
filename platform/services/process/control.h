#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/result.h"

namespace yarelo::services::process {

// Ends the process with `code` at once: standard output and error are flushed, no destructors or
// exit handlers run (other threads may still be working).
[[noreturn]] void exit_process(int code);

// Starts a fresh process of this executable with the same arguments and ends this one with 0.
// Returns only when the new process could not be started.
Status restart_process();

// The arguments this process was started with, argv[0] first.
Result<std::vector<std::string>> own_arguments();

// Starts `executable` with `arguments` (argv[0] first) and this process's environment, without
// waiting for it.
Status start_detached(const std::filesystem::path& executable, const std::vector<std::string>& arguments);

}  // namespace yarelo::services::process
