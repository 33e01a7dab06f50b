#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "support/result.h"

namespace yarelo::shell {

// Z85 text of `bytes` (ZeroMQ's Base85 form): five characters per four bytes, so the length must
// be a multiple of 4.
Result<std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace yarelo::shell
