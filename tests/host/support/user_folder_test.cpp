/*
 * Tests user_folder and make_folder. user_folder takes the data folder from XDG_DATA_HOME only
 * when that is an absolute path, otherwise from HOME/.local/share, and with HOME unset or empty
 * from the passwd entry's home, then appends the identifier. make_folder creates missing parents
 * and accepts a folder that already exists. It fails, with the path in its message, where a file
 * stands on the way.
 */
#include "support/user_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "scoped_env.h"
#include "test_support.h"

namespace yarelo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The current user's home from the passwd entry, or an empty path when there is no entry.
fs::path passwd_home() {
  const passwd* entry = getpwuid(getuid());
  return entry ? fs::path(entry->pw_dir) : fs::path();
}

struct FolderCase {
  std::optional<std::string> data_home;
  std::optional<std::string> home;
  std::string expected;  // "" for the passwd entry's home
  // Lets gtest name each case by its two environment values, with an absent value shown as
  // (unset).
  friend void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << "XDG_DATA_HOME=" << c.data_home.value_or("(unset)") << " HOME=" << c.home.value_or("(unset)");
  }
};

class UserFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(UserFolderTest, NamedAfterTheIdentifierInTheUsersDataFolder) {
  // Each case's values for both variables are applied through ScopedEnv for the length of the
  // test.
  testing::ScopedEnv data("XDG_DATA_HOME", GetParam().data_home);
  testing::ScopedEnv home("HOME", GetParam().home);
  auto folder = user_folder("com.quorvane.yarelotv");
  ASSERT_TRUE(folder.ok()) << folder.error().message;
  const fs::path expected = GetParam().expected.empty() ? passwd_home() / ".local/share/com.quorvane.yarelotv"
                                                        : fs::path(GetParam().expected);
  EXPECT_EQ(folder.value(), expected);
}

// An empty or relative XDG_DATA_HOME falls back to HOME. When HOME is also unset or empty, the
// passwd home is expected.
INSTANTIATE_TEST_SUITE_P(
    Environments, UserFolderTest,
    ::testing::Values(FolderCase{"/data/home", "/home/u", "/data/home/com.quorvane.yarelotv"},
                      FolderCase{std::nullopt, "/home/u", "/home/u/.local/share/com.quorvane.yarelotv"},
                      FolderCase{"", "/home/u", "/home/u/.local/share/com.quorvane.yarelotv"},
                      // A relative data folder is not a valid one and is ignored.
                      FolderCase{"relative/data", "/home/u", "/home/u/.local/share/com.quorvane.yarelotv"},
                      FolderCase{std::nullopt, std::nullopt, ""}, FolderCase{std::nullopt, "", ""}));

TEST(MakeFolderTest, MakesMissingParentsAndAcceptsAnExistingFolder) {
  TempDir dir;
  const fs::path folder = dir.path() / "a" / "b" / "com.quorvane.yarelotv";
  ASSERT_TRUE(make_folder(folder).ok());
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(make_folder(folder).ok());
}

class MakeFolderFailureTest : public ::testing::TestWithParam<const char*> {};

// A file at the path itself, or at any depth below it, makes creation fail. The message must name
// the whole requested path.
TEST_P(MakeFolderFailureTest, FailsWhereAFileStands) {
  TempDir dir;
  dir.write("file", "not a folder");
  const fs::path folder = dir.path() / GetParam();
  auto made = make_folder(folder);
  ASSERT_FALSE(made.ok());
  EXPECT_NE(made.error().message.find(folder.string()), std::string::npos) << made.error().message;
}

INSTANTIATE_TEST_SUITE_P(Files, MakeFolderFailureTest, ::testing::Values("file", "file/below", "file/a/b"));

}  // namespace
}  // namespace yarelo
