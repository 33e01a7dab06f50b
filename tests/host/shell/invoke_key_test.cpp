/*
 * Checks z85_encode, which turns each group of 4 bytes into 5 characters of the Z85 alphabet and
 * refuses any other length. Also checks make_invoke_key, whose keys are 20 such characters and
 * differ from call to call.
 */
#include "shell/invoke_key.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "shell/z85.h"

namespace yarelo::shell {
namespace {

// The 85 characters that every key character must come from.
constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

TEST(Z85Test, EncodesThePublishedVector) {
  const std::array<std::uint8_t, 8> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  auto text = z85_encode(bytes);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.value(), "HelloWorld");
}

TEST(Z85Test, EncodesTheExtremesOfAGroup) {
  const std::array<std::uint8_t, 8> bytes = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  auto text = z85_encode(bytes);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.value(), "00000%nSc0");
  // No bytes encode to empty text rather than to an error.
  EXPECT_EQ(z85_encode(std::span<const std::uint8_t>()).value(), "");
}

class Z85LengthTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Z85LengthTest, RefusesALengthThatIsNotAMultipleOfFour) {
  const std::vector<std::uint8_t> bytes(GetParam(), 0x41);
  auto text = z85_encode(bytes);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().message, "Z85 takes a multiple of 4 bytes");
}

INSTANTIATE_TEST_SUITE_P(Lengths, Z85LengthTest, ::testing::Values(1, 2, 3, 5, 15, 17));

TEST(InvokeKeyTest, IsTwentyCharactersOfZ85) {
  auto key = make_invoke_key();
  ASSERT_TRUE(key.ok()) << key.error().message;
  // At 5 characters per 4 bytes, 20 characters stand for 16 bytes.
  EXPECT_EQ(key.value().size(), 20u);
  for (char c : key.value()) EXPECT_NE(kZ85Alphabet.find(c), std::string_view::npos) << c;
}

TEST(InvokeKeyTest, EveryKeyIsFresh) {
  std::set<std::string> keys;
  // A duplicate key would shrink the set below 100.
  for (int i = 0; i < 100; ++i) keys.insert(make_invoke_key().value());
  EXPECT_EQ(keys.size(), 100u);
}

}  // namespace
}  // namespace yarelo::shell
