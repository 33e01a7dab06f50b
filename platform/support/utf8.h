#pragma once

#include <string>
#include <string_view>

namespace yarelo {

// Whether `text` is well-formed UTF-8: whole code points only, no overlong forms, no surrogates,
// nothing past U+10FFFF.
bool is_valid_utf8(std::string_view text);

// `bytes` as UTF-8 text, each ill-formed subsequence (its longest ill-formed start) replaced by
// one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace yarelo
