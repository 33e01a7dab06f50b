#include "support/log_text.h"

#include <algorithm>

namespace yarelo {
namespace {

bool continues_a_character(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where the authority of an address that starts at `from` ends: at its path, query or fragment, or
// at a character that cannot stand in an address written in running text.
std::size_t authority_end(std::string_view text, std::size_t from) {
  const std::size_t end = text.find_first_of("/?#\\ \t\r\n\"'<>`", from);
  return end == std::string_view::npos ? text.size() : end;
}

}  // namespace

std::string log_excerpt(std::string_view text, std::size_t limit) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(std::min(text.size(), limit) + 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (out.size() >= limit && !continues_a_character(c)) {
      out.append("…[").append(std::to_string(text.size())).append(" bytes, cut]");
      return out;
    }
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      out.append("\\x").push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string without_user_info(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t sep = text.find("://"); sep != std::string_view::npos; sep = text.find("://", sep + 3)) {
    const std::size_t start = sep + 3;
    const std::size_t end = authority_end(text, start);
    const std::size_t at = text.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos) continue;
    out.append(text.substr(copied, start - copied));
    copied = start + at + 1;
    sep = copied - 3;
  }
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

}  // namespace yarelo
