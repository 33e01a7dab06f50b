#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/result.h"
#include "support/unique_fd.h"
#include "yarelo/package/permissions.h"

namespace yarelo::services::fs {

// What the file service's commands do. Each checks the path against the file scope before
// anything else and refuses a path outside it without touching it. Then it opens the path, checks what it
// opened against the scope again (a link swapped in meanwhile is caught there) and works on that
// descriptor only. Nothing waits on a file that has no data to give: only regular files are read.

// The most that one read gives: a whole file, or one line of a text file. Far above any photo, and
// far below the longest text that the page's script engine can hold.
inline constexpr std::uint64_t kMaxReadBytes = 32 * 1024 * 1024;

Result<bool> exists(const package::FileScope& scope, const std::filesystem::path& path);

enum class EntryKind { File, Directory, Symlink, Other };

// A symbolic link is listed as such, not as what it points to.
struct DirEntry {
  std::string name;
  EntryKind kind;
  friend bool operator==(const DirEntry&, const DirEntry&) = default;
};

// The entries of a folder, sorted by name.
Result<std::vector<DirEntry>> read_dir(const package::FileScope& scope, const std::filesystem::path& path);

// The whole file, at most kMaxReadBytes.
Result<std::vector<std::uint8_t>> read_file(const package::FileScope& scope,
                                            const std::filesystem::path& path);

// The whole file, which must be UTF-8 text of at most kMaxReadBytes.
Result<std::string> read_text_file(const package::FileScope& scope, const std::filesystem::path& path);

// A text file read line by line: the first line with open_lines, then one line per next_line,
// without its line feed (or CR LF); nullopt after the last line. A line may be kMaxReadBytes long.
class TextFileLines {
 public:
  static Result<std::unique_ptr<TextFileLines>> open(const package::FileScope& scope,
                                                     const std::filesystem::path& path);
  Result<std::optional<std::string>> next_line();

 private:
  TextFileLines(std::filesystem::path path, UniqueFd fd);
  std::filesystem::path path_;
  UniqueFd fd_;
  std::string buffer_;  // read from the file; what lies before start_ has been given
  std::size_t start_ = 0;
  bool at_end_ = false;
};

}  // namespace yarelo::services::fs
