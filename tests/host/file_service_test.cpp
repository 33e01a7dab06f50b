#include "services/file/file_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "test_support.h"

namespace yarelo::services::file {
namespace {

namespace fs = std::filesystem;
using package::PermissionSet;
using package::testing::as_text;
using package::testing::TempDir;

// Whether `command` on `path` was refused by the file scope, with only the path in its message.
using Command = std::function<std::optional<std::string>(const PermissionSet&, const fs::path&)>;

template <typename R>
std::optional<std::string> error_of(const R& result) {
  if (result.ok()) return std::nullopt;
  return result.error().message;
}

struct NamedCommand {
  const char* name;
  Command run;
};

const NamedCommand kCommands[] = {
    {"exists", [](const PermissionSet& s, const fs::path& p) { return error_of(exists(s, p)); }},
    {"read_dir", [](const PermissionSet& s, const fs::path& p) { return error_of(read_dir(s, p)); }},
    {"read_file", [](const PermissionSet& s, const fs::path& p) { return error_of(read_file(s, p)); }},
    {"read_text_file",
     [](const PermissionSet& s, const fs::path& p) { return error_of(read_text_file(s, p)); }},
    {"text_file_lines",
     [](const PermissionSet& s, const fs::path& p) { return error_of(TextFileLines::open(s, p)); }},
};

class FileServiceTest : public ::testing::Test {
 protected:
  void allow(const fs::path& path, bool with_tree = false) {
    ASSERT_TRUE(package::allow_in_file_scope(set, path, with_tree).ok());
  }
  void expect_refused(const fs::path& path) {
    for (const auto& command : kCommands) {
      const auto error = command.run(set, path);
      ASSERT_TRUE(error.has_value()) << command.name << " reached " << path;
      EXPECT_EQ(*error, "not allowed by the file scope: " + path.string()) << command.name;
    }
  }

  TempDir dir;
  PermissionSet set;
};

TEST_F(FileServiceTest, APickedFileIsReadable) {
  const fs::path photo = dir.write("pictures/photo.png", std::string("\x89PNG\r\n\x1a\n\0data", 13));
  allow(photo);
  auto found = exists(set, photo);
  ASSERT_TRUE(found.ok());
  EXPECT_TRUE(found.value());
  auto bytes = read_file(set, photo);
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  EXPECT_EQ(as_text(bytes.value()), std::string("\x89PNG\r\n\x1a\n\0data", 13));
}

TEST_F(FileServiceTest, NothingIsReachableBeforeAPick) {
  const fs::path file = dir.write("file.txt", "text");
  expect_refused(file);
  expect_refused(dir.path());
}

TEST_F(FileServiceTest, TheNeighbourOfAPickedFileIsRefused) {
  allow(dir.write("pictures/photo.png", "photo"));
  expect_refused(dir.write("pictures/other.png", "other"));
  expect_refused(dir.path() / "pictures");
  // Refused before the file system is asked: a missing neighbour gets the same answer.
  expect_refused(dir.path() / "pictures" / "missing.png");
}

TEST_F(FileServiceTest, DotDotCannotLeaveAPickedTree) {
  dir.write("picked/inside.txt", "in");
  dir.write("picked/sub/other.txt", "other");
  dir.write("secret/key.txt", "secret");
  allow(dir.path() / "picked", true);
  expect_refused(dir.path() / "picked" / ".." / "secret" / "key.txt");
  expect_refused(dir.path() / "picked" / "..");
  auto inside = read_text_file(set, dir.path() / "picked" / "." / "sub" / ".." / "inside.txt");
  ASSERT_TRUE(inside.ok()) << inside.error().message;
  EXPECT_EQ(inside.value(), "in");
}

TEST_F(FileServiceTest, SymbolicLinksOutOfAPickedTreeAreRefused) {
  dir.write("picked/inside.txt", "in");
  const fs::path secret = dir.write("secret/key.txt", "secret");
  fs::create_symlink(secret, dir.path() / "picked" / "out.txt");
  fs::create_directory_symlink(dir.path() / "secret", dir.path() / "picked" / "out");
  fs::create_symlink(dir.path() / "picked" / "inside.txt", dir.path() / "picked" / "in.txt");
  allow(dir.path() / "picked", true);
  expect_refused(dir.path() / "picked" / "out.txt");
  expect_refused(dir.path() / "picked" / "out");
  expect_refused(dir.path() / "picked" / "out" / "key.txt");
  auto in = read_text_file(set, dir.path() / "picked" / "in.txt");
  ASSERT_TRUE(in.ok()) << in.error().message;
  EXPECT_EQ(in.value(), "in");
}

TEST_F(FileServiceTest, AFolderPickedWithoutItsTreeKeepsItsContentsOut) {
  const fs::path inside = dir.write("picked/inside.txt", "in");
  allow(dir.path() / "picked", false);
  expect_refused(inside);
  auto found = exists(set, dir.path() / "picked");
  ASSERT_TRUE(found.ok());
  EXPECT_TRUE(found.value());
  // The folder itself was picked, so its listing may be read; what it holds may not.
  auto entries = read_dir(set, dir.path() / "picked");
  ASSERT_TRUE(entries.ok()) << entries.error().message;
  EXPECT_EQ(entries.value(), (std::vector<DirEntry>{{"inside.txt", EntryKind::File}}));
}

TEST_F(FileServiceTest, AReadDirectoryNamesEachEntryAndItsKind) {
  dir.write("picked/b.txt", "b");
  fs::create_directory(dir.path() / "picked" / "a-folder");
  fs::create_symlink("b.txt", dir.path() / "picked" / "c-link");
  allow(dir.path() / "picked", true);
  auto entries = read_dir(set, dir.path() / "picked");
  ASSERT_TRUE(entries.ok()) << entries.error().message;
  EXPECT_EQ(entries.value(), (std::vector<DirEntry>{{"a-folder", EntryKind::Directory},
                                                    {"b.txt", EntryKind::File},
                                                    {"c-link", EntryKind::Symlink}}));
}

TEST_F(FileServiceTest, AMissingPathInAPickedTreeDoesNotExistAndCannotBeRead) {
  allow(dir.path(), true);
  const fs::path missing = dir.path() / "gone.txt";
  auto found = exists(set, missing);
  ASSERT_TRUE(found.ok());
  EXPECT_FALSE(found.value());
  auto bytes = read_file(set, missing);
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error().message, "cannot open " + missing.string() + ": No such file or directory");
  // A link is followed: one to a missing file finds nothing either.
  fs::create_symlink(missing, dir.path() / "dangling");
  auto dangling = exists(set, dir.path() / "dangling");
  ASSERT_TRUE(dangling.ok());
  EXPECT_FALSE(dangling.value());
}

TEST_F(FileServiceTest, TextMustBeUtf8) {
  allow(dir.path(), true);
  ASSERT_TRUE(read_text_file(set, dir.write("good.txt", "Versão ✓ 😀")).ok());
  for (const char* bad : {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"}) {
    auto text = read_text_file(set, dir.write("bad.txt", bad));
    ASSERT_FALSE(text.ok()) << bad;
    EXPECT_NE(text.error().message.find("not UTF-8 text"), std::string::npos);
  }
}

TEST_F(FileServiceTest, TextFileLinesComeOneByOneWithoutTheirLineEnds) {
  const fs::path file = dir.write("lines.txt", "first\r\nsecond\n\nlast");
  allow(file);
  auto lines = TextFileLines::open(set, file);
  ASSERT_TRUE(lines.ok()) << lines.error().message;
  std::vector<std::string> got;
  for (;;) {
    auto next = lines.value()->next_line();
    ASSERT_TRUE(next.ok()) << next.error().message;
    if (!next.value()) break;
    got.push_back(*next.value());
  }
  EXPECT_EQ(got, (std::vector<std::string>{"first", "second", "", "last"}));
}

}  // namespace
}  // namespace yarelo::services::file
