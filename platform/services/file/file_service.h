#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "yarelo/package/permissions.h"
#include "yarelo/package/result.h"

namespace yarelo::services::file {

// The file service's commands. Each checks the path against the permission set's file scope
// before anything else and refuses a path outside it without touching it.

package::Result<bool> exists(const package::PermissionSet& set, const std::filesystem::path& path);

enum class EntryKind { File, Directory, Symlink, Other };

// A symbolic link is listed as such, not as what it points to.
struct DirEntry {
  std::string name;
  EntryKind kind;
  friend bool operator==(const DirEntry&, const DirEntry&) = default;
};

// The entries of a folder, sorted by name.
package::Result<std::vector<DirEntry>> read_dir(const package::PermissionSet& set,
                                                const std::filesystem::path& path);

package::Result<std::vector<std::uint8_t>> read_file(const package::PermissionSet& set,
                                                     const std::filesystem::path& path);

// The whole file, which must be UTF-8 text.
package::Result<std::string> read_text_file(const package::PermissionSet& set,
                                            const std::filesystem::path& path);

// A text file read line by line: the first line with open_lines, then one line per next_line,
// without its line feed (or CR LF); nullopt after the last line.
class TextFileLines {
 public:
  static package::Result<std::unique_ptr<TextFileLines>> open(const package::PermissionSet& set,
                                                              const std::filesystem::path& path);
  package::Result<std::optional<std::string>> next_line();

 private:
  TextFileLines(std::filesystem::path path, std::ifstream in);
  std::filesystem::path path_;
  std::ifstream in_;
};

}  // namespace yarelo::services::file
