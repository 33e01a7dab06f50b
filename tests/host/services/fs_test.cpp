#include "services/fs/scoped_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "test_support.h"

namespace yarelo::services::fs {
namespace {

namespace stdfs = std::filesystem;
using package::FileScope;
using testing::as_text;
using testing::TempDir;

// Whether `command` on `path` was refused by the file scope, with only the path in its message.
using Command = std::function<std::optional<std::string>(const FileScope&, const stdfs::path&)>;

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
    {"exists", [](const FileScope& s, const stdfs::path& p) { return error_of(exists(s, p)); }},
    {"read_dir", [](const FileScope& s, const stdfs::path& p) { return error_of(read_dir(s, p)); }},
    {"read_file", [](const FileScope& s, const stdfs::path& p) { return error_of(read_file(s, p)); }},
    {"read_text_file",
     [](const FileScope& s, const stdfs::path& p) { return error_of(read_text_file(s, p)); }},
    {"text_file_lines",
     [](const FileScope& s, const stdfs::path& p) { return error_of(TextFileLines::open(s, p)); }},
};

class FileServiceTest : public ::testing::Test {
 protected:
  void allow(const stdfs::path& path, bool with_tree = false) {
    ASSERT_TRUE(scope.allow(path, with_tree).ok());
  }
  void expect_refused(const stdfs::path& path) {
    for (const auto& command : kCommands) {
      const auto error = command.run(scope, path);
      ASSERT_TRUE(error.has_value()) << command.name << " reached " << path;
      EXPECT_EQ(*error, "not allowed by the file scope: " + path.string()) << command.name;
    }
  }

  TempDir dir;
  FileScope scope;
};

TEST_F(FileServiceTest, APickedFileIsReadable) {
  const stdfs::path photo = dir.write("pictures/photo.png", std::string("\x89PNG\r\n\x1a\n\0data", 13));
  allow(photo);
  auto found = exists(scope, photo);
  ASSERT_TRUE(found.ok());
  EXPECT_TRUE(found.value());
  auto bytes = read_file(scope, photo);
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  EXPECT_EQ(as_text(bytes.value()), std::string("\x89PNG\r\n\x1a\n\0data", 13));
}

TEST_F(FileServiceTest, NothingIsReachableBeforeAPick) {
  const stdfs::path file = dir.write("file.txt", "text");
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
  auto inside = read_text_file(scope, dir.path() / "picked" / "." / "sub" / ".." / "inside.txt");
  ASSERT_TRUE(inside.ok()) << inside.error().message;
  EXPECT_EQ(inside.value(), "in");
}

TEST_F(FileServiceTest, SymbolicLinksOutOfAPickedTreeAreRefused) {
  dir.write("picked/inside.txt", "in");
  const stdfs::path secret = dir.write("secret/key.txt", "secret");
  stdfs::create_symlink(secret, dir.path() / "picked" / "out.txt");
  stdfs::create_directory_symlink(dir.path() / "secret", dir.path() / "picked" / "out");
  stdfs::create_symlink(dir.path() / "picked" / "inside.txt", dir.path() / "picked" / "in.txt");
  allow(dir.path() / "picked", true);
  expect_refused(dir.path() / "picked" / "out.txt");
  expect_refused(dir.path() / "picked" / "out");
  expect_refused(dir.path() / "picked" / "out" / "key.txt");
  auto in = read_text_file(scope, dir.path() / "picked" / "in.txt");
  ASSERT_TRUE(in.ok()) << in.error().message;
  EXPECT_EQ(in.value(), "in");
}

TEST_F(FileServiceTest, AFolderPickedWithoutItsTreeKeepsItsContentsOut) {
  const stdfs::path inside = dir.write("picked/inside.txt", "in");
  allow(dir.path() / "picked", false);
  expect_refused(inside);
  auto found = exists(scope, dir.path() / "picked");
  ASSERT_TRUE(found.ok());
  EXPECT_TRUE(found.value());
  // The folder itself was picked, so its listing may be read; what it holds may not.
  auto entries = read_dir(scope, dir.path() / "picked");
  ASSERT_TRUE(entries.ok()) << entries.error().message;
  EXPECT_EQ(entries.value(), (std::vector<DirEntry>{{"inside.txt", EntryKind::File}}));
}

TEST_F(FileServiceTest, AReadDirectoryNamesEachEntryAndItsKind) {
  dir.write("picked/b.txt", "b");
  stdfs::create_directory(dir.path() / "picked" / "a-folder");
  stdfs::create_symlink("b.txt", dir.path() / "picked" / "c-link");
  allow(dir.path() / "picked", true);
  auto entries = read_dir(scope, dir.path() / "picked");
  ASSERT_TRUE(entries.ok()) << entries.error().message;
  EXPECT_EQ(entries.value(), (std::vector<DirEntry>{{"a-folder", EntryKind::Directory},
                                                    {"b.txt", EntryKind::File},
                                                    {"c-link", EntryKind::Symlink}}));
}

TEST_F(FileServiceTest, AMissingPathInAPickedTreeDoesNotExistAndCannotBeRead) {
  allow(dir.path(), true);
  const stdfs::path missing = dir.path() / "gone.txt";
  auto found = exists(scope, missing);
  ASSERT_TRUE(found.ok());
  EXPECT_FALSE(found.value());
  auto bytes = read_file(scope, missing);
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error().message, "cannot open " + missing.string() + ": No such file or directory");
  // A link is followed: one to a missing file finds nothing either.
  stdfs::create_symlink(missing, dir.path() / "dangling");
  auto dangling = exists(scope, dir.path() / "dangling");
  ASSERT_TRUE(dangling.ok());
  EXPECT_FALSE(dangling.value());
}

TEST_F(FileServiceTest, TextMustBeUtf8) {
  allow(dir.path(), true);
  ASSERT_TRUE(read_text_file(scope, dir.write("good.txt", "Versão ✓ 😀")).ok());
  for (const char* bad : {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"}) {
    auto text = read_text_file(scope, dir.write("bad.txt", bad));
    ASSERT_FALSE(text.ok()) << bad;
    EXPECT_NE(text.error().message.find("not UTF-8 text"), std::string::npos);
  }
}

TEST_F(FileServiceTest, TextFileLinesComeOneByOneWithoutTheirLineEnds) {
  const stdfs::path file = dir.write("lines.txt", "first\r\nsecond\n\nlast");
  allow(file);
  auto lines = TextFileLines::open(scope, file);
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

// A file of `size` bytes that takes no room: a hole after `start`.
stdfs::path sparse_file(const TempDir& dir, const std::string& name, std::string_view start,
                        std::uint64_t size) {
  const stdfs::path file = dir.write(name, start);
  stdfs::resize_file(file, size);
  return file;
}

TEST_F(FileServiceTest, AWholeFileReadGivesAtMostItsLimit) {
  allow(dir.path(), true);
  const stdfs::path at_limit = sparse_file(dir, "at-limit.png", "\x89PNG", kMaxReadBytes);
  auto bytes = read_file(scope, at_limit);
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  EXPECT_EQ(bytes.value().size(), kMaxReadBytes);

  const stdfs::path over = sparse_file(dir, "over.png", "\x89PNG", kMaxReadBytes + 1);
  const std::string refusal =
      "cannot read " + over.string() + ": the file is longer than 32 MiB, the most one read gives";
  auto too_big = read_file(scope, over);
  ASSERT_FALSE(too_big.ok());
  EXPECT_EQ(too_big.error().message, refusal);
  auto too_much_text = read_text_file(scope, over);
  ASSERT_FALSE(too_much_text.ok());
  EXPECT_EQ(too_much_text.error().message, refusal);
}

TEST_F(FileServiceTest, ALineReadGivesAtMostTheLimit) {
  const stdfs::path file = sparse_file(dir, "one-long-line.txt", "short\n", 6 + kMaxReadBytes + 1);
  allow(file);
  auto lines = TextFileLines::open(scope, file);
  ASSERT_TRUE(lines.ok()) << lines.error().message;
  auto first = lines.value()->next_line();
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_EQ(first.value(), "short");
  auto long_line = lines.value()->next_line();
  ASSERT_FALSE(long_line.ok());
  EXPECT_EQ(long_line.error().message,
            "cannot read " + file.string() + ": a line is longer than 32 MiB, the most one read gives");
}

// Opened by another thread again and again for writing while the reads run: a read that waited on
// the FIFO for a writer would get one, and then no bytes, an answer instead of a refusal.
class FifoWriter {
 public:
  explicit FifoWriter(stdfs::path fifo)
      : fifo_(std::move(fifo)), thread_([this] {
          while (!stop_) UniqueFd(::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC));
        }) {}
  ~FifoWriter() {
    stop_ = true;
    // Its last open finds a reader and returns.
    UniqueFd reader(::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    thread_.join();
  }

 private:
  stdfs::path fifo_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

// What is not a regular file is refused at once, before anything can wait on it: a FIFO named as
// a photo, a device that never ends, a folder.
TEST_F(FileServiceTest, OnlyRegularFilesAreRead) {
  const stdfs::path fifo = dir.path() / "photo.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const stdfs::path folder = dir.path() / "pictures";
  stdfs::create_directory(folder);
  FifoWriter writer(fifo);
  for (const stdfs::path& path : {fifo, stdfs::path("/dev/zero"), folder}) {
    allow(path);
    const std::string refusal = "cannot read " + path.string() + ": not a regular file";
    auto bytes = read_file(scope, path);
    ASSERT_FALSE(bytes.ok()) << path;
    EXPECT_EQ(bytes.error().message, refusal);
    auto text = read_text_file(scope, path);
    ASSERT_FALSE(text.ok()) << path;
    EXPECT_EQ(text.error().message, refusal);
    auto lines = TextFileLines::open(scope, path);
    ASSERT_FALSE(lines.ok()) << path;
    EXPECT_EQ(lines.error().message, refusal);
    auto found = exists(scope, path);
    ASSERT_TRUE(found.ok()) << found.error().message;
    EXPECT_TRUE(found.value());
  }
}

// The picked path is a link that someone points elsewhere again and again while the page reads
// it: each read gives the file that was checked, never the one the link reached by the time it
// was opened.
TEST_F(FileServiceTest, ALinkSwappedAfterThePickNeverLeadsOutOfTheScope) {
  const stdfs::path inside = dir.write("pictures/photo.png", "inside");
  const stdfs::path outside = dir.write("secret/key.txt", "outside");
  const stdfs::path link = dir.path() / "pictures" / "link.png";
  stdfs::create_symlink(inside, link);
  allow(link);
  std::atomic<bool> stop = false;
  std::thread swapper([&] {
    const stdfs::path next = dir.path() / "pictures" / "next";
    for (bool out = true; !stop; out = !out) {
      stdfs::create_symlink(out ? outside : inside, next);
      stdfs::rename(next, link);
    }
  });
  using Read = std::function<std::optional<std::string>()>;  // the content, or nothing when refused
  const Read reads[] = {
      [&]() -> std::optional<std::string> {
        auto bytes = read_file(scope, link);
        return bytes ? std::optional(as_text(bytes.value())) : std::nullopt;
      },
      [&]() -> std::optional<std::string> {
        auto text = read_text_file(scope, link);
        return text ? std::optional(text.value()) : std::nullopt;
      },
  };
  int read_inside = 0, read_outside = 0;
  for (int i = 0; i < 10'000; ++i)
    for (const Read& read : reads)
      if (const std::optional<std::string> content = read())
        (*content == "inside" ? read_inside : read_outside)++;
  stop = true;
  swapper.join();
  EXPECT_EQ(read_outside, 0);
  EXPECT_GT(read_inside, 0);
}

}  // namespace
}  // namespace yarelo::services::fs
