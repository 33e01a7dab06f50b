#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace yarelo {

// The most of one piece of outside text (an address, a path, a name the page sent) that a record
// carries.
inline constexpr std::size_t kLogExcerptBytes = 256;

// `text` fit for a log line: control characters written as \xNN, so that it cannot forge a line,
// and cut after `limit` bytes, at a character's boundary, with a mark that gives its whole length.
std::string log_excerpt(std::string_view text, std::size_t limit = kLogExcerptBytes);

// `text` with the user information (a name, a password) taken out of every address in it:
// "http://user:secret@host/a" becomes "http://host/a".
std::string without_user_info(std::string_view text);

}  // namespace yarelo
