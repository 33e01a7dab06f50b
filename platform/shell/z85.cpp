/*
 * Encodes bytes as Z85 text: each four bytes, read big-endian, become five characters of
 * kAlphabet.
 */
#include "shell/z85.h"

namespace yarelo::shell {

namespace {

constexpr char kAlphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

}  // namespace

Result<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
  // Empty input passes and gives empty text.
  if (bytes.size() % 4 != 0) return Error{"Z85 takes a multiple of 4 bytes"};
  std::string text;
  text.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    char group[5];
    // Fills from the last slot, so the most significant base-85 digit comes first; 85^5 exceeds
    // 2^32, so five digits hold any value.
    for (int k = 4; k >= 0; --k) {
      group[k] = kAlphabet[value % 85];
      value /= 85;
    }
    text.append(group, 5);
  }
  return text;
}

}  // namespace yarelo::shell
