#pragma once

#include <string_view>

namespace yarelo::package {

// The private origin, which serves the page of the window `main` from the embedded files: a
// scheme of the shell's own on a local host name, so that the page is a secure context.
inline constexpr std::string_view kPrivateScheme = "yarelo";
inline constexpr std::string_view kPrivateHost = "localhost";
inline constexpr std::string_view kPrivateOrigin = "yarelo://localhost";
static_assert(kPrivateOrigin.substr(0, kPrivateScheme.size()) == kPrivateScheme &&
                  kPrivateOrigin.substr(kPrivateScheme.size(), 3) == "://" &&
                  kPrivateOrigin.substr(kPrivateScheme.size() + 3) == kPrivateHost,
              "the origin is the scheme on the host");

}  // namespace yarelo::package
