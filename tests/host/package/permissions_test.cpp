/*
 * Checks the permission set that resolve_permission_set builds: the fixed command grants, the
 * exact window-label and origin matching of is_command_allowed, glob matching in WindowPattern,
 * and the file scope that allow_in_file_scope widens and file_scope_allows reads. Each set test
 * starts from a fresh set made by resolved(). The file-scope tests show that picks live inside
 * that one set object: a later resolve starts empty, and a move carries the picks along. Paths are
 * normalised before comparison, symbolic links are judged by their targets, relative paths follow
 * the working folder at call time, and picks and checks can run from several threads at once.
 */
#include <gtest/gtest.h>

#include <thread>

#include "test_support.h"
#include "yarelo/package/permissions.h"
#include "yarelo/package/private_origin.h"

namespace yarelo::package {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Shared by the tests so each gets its own freshly resolved set. A failed resolve is reported with
// EXPECT_TRUE because gtest's ASSERT macros cannot be used in a function that returns a value.
PermissionSet resolved() {
  auto set = resolve_permission_set();
  EXPECT_TRUE(set.ok());
  return std::move(set.value());
}

// The grant table is one-to-one: there are as many allowed keys as granted_commands() lists. Each
// key holds exactly one entry that repeats its own key, is Local, names only the "main" window and
// no webview. Nothing is denied.
TEST(PermissionSet, EveryGrantIsOneLocalEntryForTheMainWindow) {
  const PermissionSet set = resolved();
  EXPECT_EQ(set.allowed.size(), granted_commands().size());
  EXPECT_TRUE(set.denied.empty());
  for (const auto& [command, entries] : set.allowed) {
    ASSERT_EQ(entries.size(), 1u) << command;
    EXPECT_EQ(entries[0].command, command);
    EXPECT_EQ(entries[0].context, CommandContext::Local);
    ASSERT_EQ(entries[0].windows.size(), 1u);
    EXPECT_EQ(entries[0].windows[0].source(), "main");
    EXPECT_TRUE(entries[0].webviews.empty());
  }
}

// Commands are "plugin|command" strings matched exactly, so the empty string and "dialog|open "
// with a trailing space are refused along with the write, create and shell commands.
TEST(PermissionSet, GrantsWhatThePageAndServicesUseAndNoFileWrite) {
  const PermissionSet set = resolved();
  for (const std::string_view command :
       {"dialog|open", "dialog|message", "dialog|confirm", "dialog|ask", "dialog|save", "fs|read_file",
        "fs|exists", "fs|read_dir", "fs|read_text_file", "fs|read_text_file_lines",
        "fs|read_text_file_lines_next", "log|log", "process|exit", "process|restart", "core:app|version"})
    EXPECT_TRUE(is_command_allowed(set, command, "main", kPrivateOrigin)) << command;
  for (const std::string_view command :
       {"fs|write_file", "fs|write_text_file", "fs|mkdir", "fs|remove", "fs|rename", "fs|copy_file",
        "fs|truncate", "fs|create", "fs|open", "shell|open", "core:tray|new", "", "dialog|open "})
    EXPECT_FALSE(is_command_allowed(set, command, "main", kPrivateOrigin)) << command;
  // Beyond the listed names, no granted key may contain "write" or "mkdir" at all, so any grant
  // added later with such a name fails here.
  for (const auto& [command, entries] : set.allowed) {
    EXPECT_EQ(command.find("write"), std::string::npos) << command;
    EXPECT_EQ(command.find("mkdir"), std::string::npos) << command;
  }
}

// Both the window label and the origin must equal the expected text exactly. Case changes,
// prefixes, trailing spaces, extra host suffixes, another scheme or port, and the literal "null"
// origin are all refused, even for a command that "main" may run.
TEST(PermissionSet, OtherWindowsAndOtherOriginsAreRefused) {
  const PermissionSet set = resolved();
  for (const std::string_view label : {"main2", "Main", "mai", "", "second", "main "})
    EXPECT_FALSE(is_command_allowed(set, "fs|read_file", label, kPrivateOrigin)) << label;
  for (const std::string_view origin :
       {"http://localhost", "https://yarelo.localhost", "yarelo://localhost.evil.com", "yarelo://other",
        "null", "", "file://", "http://127.0.0.1:5173"})
    EXPECT_FALSE(is_command_allowed(set, "dialog|open", "main", origin)) << origin;
}

// The cases show the glob rules: "*" matches any run including none, "?" matches exactly one
// character, "[0-9]" matches one character of a range and "[!0-9]" one outside it. "a*b*c" fails
// on "aXbY" because the final c has nothing to match.
TEST(WindowPatterns, GlobOverLabels) {
  struct Case {
    std::string pattern, label;
    bool match;
  };
  for (const Case& c : std::vector<Case>{{"main", "main", true},
                                         {"main", "main-2", false},
                                         {"main*", "main-2", true},
                                         {"*", "", true},
                                         {"m?in", "main", true},
                                         {"m?in", "min", false},
                                         {"win-[0-9]", "win-7", true},
                                         {"win-[!0-9]", "win-7", false},
                                         {"*-[ab]", "x-b", true},
                                         {"a*b*c", "aXbYc", true},
                                         {"a*b*c", "aXbY", false}}) {
    auto p = WindowPattern::parse(c.pattern);
    ASSERT_TRUE(p.ok()) << c.pattern;
    EXPECT_EQ(p.value().matches(c.label), c.match) << c.pattern << " / " << c.label;
  }
  // An unclosed bracket and an empty pattern are parse errors, not patterns that match nothing.
  EXPECT_FALSE(WindowPattern::parse("win-[0-9").ok());
  EXPECT_FALSE(WindowPattern::parse("").ok());
}

// The fixture lays out a picked file beside a sibling, a subfolder, a folder whose name starts
// with "photos", and a file outside. set is resolved afresh for each test, so picks never leak
// between tests.
class FileScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picked = dir.write("photos/me.png", "png");
    dir.write("photos/other.png", "png");
    dir.write("photos/sub/deep.png", "png");
    dir.write("photos-private/secret.txt", "s");
    dir.write("outside.txt", "o");
  }
  TempDir dir;
  fs::path picked;
  PermissionSet set = resolved();
};

// Nothing is allowed before a pick, not even the temporary folder or the working folder.
TEST_F(FileScopeTest, StartsEmpty) {
  EXPECT_FALSE(file_scope_allows(set, picked));
  EXPECT_FALSE(file_scope_allows(set, dir.path()));
  EXPECT_FALSE(file_scope_allows(set, "/etc/passwd"));
  EXPECT_FALSE(file_scope_allows(set, fs::current_path()));
}

TEST_F(FileScopeTest, PickedFileOnly) {
  ASSERT_TRUE(allow_in_file_scope(set, picked).ok());
  EXPECT_TRUE(file_scope_allows(set, picked));
  // The "//", "." and "sub/.." forms collapse to the picked file and match. "me.png/../other.png"
  // ends at the sibling and is refused.
  EXPECT_TRUE(file_scope_allows(set, dir.path() / "photos//./me.png"));
  EXPECT_TRUE(file_scope_allows(set, dir.path() / "photos/sub/../me.png"));
  EXPECT_FALSE(file_scope_allows(set, dir.path() / "photos/other.png"));
  EXPECT_FALSE(file_scope_allows(set, dir.path() / "photos"));
  EXPECT_FALSE(file_scope_allows(set, dir.path() / "photos/me.png/../other.png"));
  EXPECT_FALSE(file_scope_allows(set, ""));
  using namespace std::string_literals;
  // The std::string literal keeps the embedded NUL, so the path text goes on past it. If the text
  // were cut at the NUL, the check would name the picked file and pass; instead both the check and
  // the pick are refused.
  EXPECT_FALSE(file_scope_allows(set, picked.string() + "\0/../other.png"s));
  EXPECT_FALSE(allow_in_file_scope(set, dir.path().string() + "\0/photos"s).ok());
}

// With the tree flag false, only the folder itself is in scope, with or without a trailing slash;
// its files and subfolders are not.
TEST_F(FileScopeTest, PickedFolderWithoutItsTree) {
  ASSERT_TRUE(allow_in_file_scope(set, dir.path() / "photos", false).ok());
  EXPECT_TRUE(file_scope_allows(set, dir.path() / "photos"));
  EXPECT_TRUE(file_scope_allows(set, dir.path() / "photos/"));
  EXPECT_FALSE(file_scope_allows(set, picked));
  EXPECT_FALSE(file_scope_allows(set, dir.path() / "photos/sub/deep.png"));
}

// With the tree flag true, everything below the folder is in scope, including a path that does not
// exist yet. The comparison is by whole path components after ".." is collapsed, so the
// same-prefix sibling, the escapes through "..", and the parent all stay out.
TEST_F(FileScopeTest, PickedFolderWithItsTree) {
  ASSERT_TRUE(allow_in_file_scope(set, dir.path() / "photos", true).ok());
  EXPECT_TRUE(file_scope_allows(set, dir.path() / "photos"));
  EXPECT_TRUE(file_scope_allows(set, picked));
  EXPECT_TRUE(file_scope_allows(set, dir.path() / "photos/sub/deep.png"));
  EXPECT_TRUE(file_scope_allows(set, dir.path() / "photos/not-yet-there.png"));
  // A sibling whose name starts the same is another folder.
  EXPECT_FALSE(file_scope_allows(set, dir.path() / "photos-private/secret.txt"));
  EXPECT_FALSE(file_scope_allows(set, dir.path() / "photos/../outside.txt"));
  EXPECT_FALSE(file_scope_allows(set, dir.path() / "photos/sub/../../outside.txt"));
  EXPECT_FALSE(file_scope_allows(set, dir.path() / "photos//..//photos-private/secret.txt"));
  EXPECT_FALSE(file_scope_allows(set, dir.path()));
}

// Links are followed before comparison. A link inside the picked tree that leads to an outside
// file or folder is refused, even though its own path lies under the pick.
TEST_F(FileScopeTest, SymbolicLinksCannotLeadOutOfAPick) {
  fs::create_symlink(dir.path() / "outside.txt", dir.path() / "photos/link.txt");
  fs::create_directory_symlink(dir.path() / "photos-private", dir.path() / "photos/dirlink");
  ASSERT_TRUE(allow_in_file_scope(set, dir.path() / "photos", true).ok());
  EXPECT_FALSE(file_scope_allows(set, dir.path() / "photos/link.txt"));
  EXPECT_FALSE(file_scope_allows(set, dir.path() / "photos/dirlink/secret.txt"));

  // A picked link stands for its target; another link to the same target is the same file.
  PermissionSet other = resolved();
  fs::create_symlink(dir.path() / "outside.txt", dir.path() / "alias.txt");
  // A separate set is used so that the earlier pick of the whole photos tree cannot make
  // photos/me.png pass.
  ASSERT_TRUE(allow_in_file_scope(other, dir.path() / "photos/link.txt").ok());
  EXPECT_TRUE(file_scope_allows(other, dir.path() / "outside.txt"));
  EXPECT_TRUE(file_scope_allows(other, dir.path() / "alias.txt"));
  EXPECT_FALSE(file_scope_allows(other, dir.path() / "photos/me.png"));
}

// The working folder is process-wide, so it is restored before the last check. A relative pick is
// taken against the working folder at pick time, and relative checks against it at check time.
TEST_F(FileScopeTest, RelativePathsAreTakenAgainstTheWorkingFolder) {
  const fs::path old = fs::current_path();
  fs::current_path(dir.path());
  ASSERT_TRUE(allow_in_file_scope(set, "photos/me.png").ok());
  EXPECT_TRUE(file_scope_allows(set, picked));
  EXPECT_TRUE(file_scope_allows(set, "./photos/../photos/me.png"));
  EXPECT_FALSE(file_scope_allows(set, "photos/other.png"));
  fs::current_path(old);
  // An empty path cannot be picked.
  EXPECT_FALSE(allow_in_file_scope(set, "").ok());
}

// Threads 0 and 2 each pick 200 never-created paths named f<t>-<i>, while threads 1 and 3 keep
// checking a file outside the scope. All four share set through the by-reference capture. After
// the joins, the last pick of thread 0 and the first of thread 2 are both present, so concurrent
// picks are not lost.
TEST_F(FileScopeTest, ConcurrentPicksAndChecks) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (t % 2 == 0) {
          EXPECT_TRUE(
              allow_in_file_scope(
                  set, dir.path() /
                           std::string("f").append(std::to_string(t)).append("-").append(std::to_string(i)))
                  .ok());
        } else {
          EXPECT_FALSE(file_scope_allows(set, dir.path() / "outside.txt"));
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_TRUE(file_scope_allows(set, dir.path() / "f0-199"));
  EXPECT_TRUE(file_scope_allows(set, dir.path() / "f2-0"));
}

// Picks belong to the set object they were made on. A set resolved after the pick does not see it,
// and moving the set carries its picks to the new object.
TEST(FileScope, EachResolvedSetStartsEmpty) {
  TempDir dir;
  const fs::path file = dir.write("a.txt", "a");
  PermissionSet first = resolved();
  ASSERT_TRUE(allow_in_file_scope(first, file).ok());
  PermissionSet second = resolved();
  EXPECT_TRUE(file_scope_allows(first, file));
  EXPECT_FALSE(file_scope_allows(second, file));
  PermissionSet moved = std::move(first);
  EXPECT_TRUE(file_scope_allows(moved, file));
}

}  // namespace
}  // namespace yarelo::package
