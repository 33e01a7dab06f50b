#pragma once

#include <cstddef>

#include "yarelo/package/config.h"

namespace yarelo {

inline constexpr std::size_t STARTUP_STACK_SIZE = 8 * 1024 * 1024;
// The start-up thread's name: it creates the generated application package (at most 15 bytes).
inline constexpr const char* kStartupThreadName = "create-package";

// The body of the start-up thread: builds the package from the table; on failure writes the
// thread's fatal report on standard error.
Result<package::ApplicationPackage> package_thread(const package::EmbeddedFileTable& table);

}  // namespace yarelo
