#include "support/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace yarelo {
namespace {

struct Utf8Case {
  std::string bytes;
  bool valid;
  std::string lossy;  // each ill-formed subsequence as one U+FFFD
};

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(Utf8, WellFormedTextOnlyAndEachFaultReplacedOnce) {
  const Utf8Case cases[] = {
      {"", true, ""},
      {"plain", true, "plain"},
      {"J\xC3\xBAlia \xE2\x82\xAC \xF0\x9F\x93\xBA", true, "J\xC3\xBAlia \xE2\x82\xAC \xF0\x9F\x93\xBA"},
      {"\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},  // U+10FFFF
      {"a\xC0\xAF"
       "b",
       false, "a" + kReplacement + kReplacement + "b"},                     // overlong "/"
      {"\xED\xA0\x80", false, kReplacement + kReplacement + kReplacement},  // a surrogate
      {"\xF4\x90\x80\x80", false,
       kReplacement + kReplacement + kReplacement + kReplacement},  // past U+10FFFF
      {"\xE2\x82", false, kReplacement},                            // cut short at the end
      {"\xE2\x82"
       "x",
       false, kReplacement + "x"},    // cut short before a character
      {"\x80", false, kReplacement},  // a lone continuation byte
      {std::string("a\0b", 3), true, std::string("a\0b", 3)},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(utf8_lossy(c.bytes), c.lossy) << ::testing::PrintToString(c.bytes);
    EXPECT_TRUE(is_valid_utf8(utf8_lossy(c.bytes)));
  }
}

}  // namespace
}  // namespace yarelo
