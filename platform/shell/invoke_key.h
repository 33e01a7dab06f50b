#pragma once

#include <cstddef>
#include <string>

#include "support/result.h"

namespace yarelo::shell {

inline constexpr std::size_t kInvokeKeyBytes = 16;

// The run's invoke key: 16 bytes from the system's random source as 20 characters of Z85.
Result<std::string> make_invoke_key();

}  // namespace yarelo::shell
