/*
 * Makes the run's invoke key: kInvokeKeyBytes bytes from getrandom, encoded with Z85.
 */
#include "shell/invoke_key.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "shell/z85.h"

namespace yarelo::shell {

namespace {

Status fill_random(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    // getrandom may return fewer bytes than asked for, or fail with EINTR when a signal interrupts
    // it; the loop retries until the span is full.
    const ssize_t got = getrandom(out.data(), out.size(), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error{std::string("cannot read the system's random source: ") + std::strerror(errno)};
    }
    out = out.subspan(static_cast<std::size_t>(got));
  }
  return {};
}

}  // namespace

Result<std::string> make_invoke_key() {
  std::array<std::uint8_t, kInvokeKeyBytes> bytes{};
  if (Status filled = fill_random(bytes); !filled) return filled.error();
  return z85_encode(bytes);
}

}  // namespace yarelo::shell
