/*
 * Performs the file service's read commands directly on paths through the standard library. Each
 * public function first asks package::file_scope_allows about the path and returns the refused
 * error without touching the file system when it says no. read_all and kind_of are shared helpers.
 * Failures become package::Error texts naming the path and the system's reason. TextFileLines
 * keeps an open stream between calls, so each next_line carries on where the previous one stopped.
 */
#include "services/file/file_service.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <system_error>
#include <utility>

#include "yarelo/package/embedded_files.h"

namespace yarelo::services::file {

namespace fs = std::filesystem;
using package::Error;
using package::PermissionSet;
using package::Result;

namespace {

Error refused(const fs::path& path) {
  return Error{"not allowed by the file scope: " + path.string()};
}

Error failure(std::string_view what, const fs::path& path, std::string_view reason) {
  return Error{std::string(what) + " " + path.string() + ": " + std::string(reason)};
}

Result<std::string> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened, whether missing, a folder or unreadable, fails here with the
  // text of errno.
  if (!in) return failure("cannot open", path, std::strerror(errno));
  // Reads to the end of the stream in binary mode, so bytes come back unchanged, CR LF included.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return failure("cannot read", path, std::strerror(errno));
  return bytes;
}

// Maps a std::filesystem type to the service's four kinds; block devices, FIFOs, sockets and
// unknown types all become Other.
EntryKind kind_of(fs::file_type type) {
  switch (type) {
    case fs::file_type::regular:
      return EntryKind::File;
    case fs::file_type::directory:
      return EntryKind::Directory;
    case fs::file_type::symlink:
      return EntryKind::Symlink;
    default:
      return EntryKind::Other;
  }
}

}  // namespace

Result<bool> exists(const PermissionSet& set, const fs::path& path) {
  if (!package::file_scope_allows(set, path)) return refused(path);
  std::error_code ec;
  const bool found = fs::exists(path, ec);
  if (ec) return failure("cannot look up", path, ec.message());
  return found;
}

Result<std::vector<DirEntry>> read_dir(const PermissionSet& set, const fs::path& path) {
  if (!package::file_scope_allows(set, path)) return refused(path);
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return failure("cannot read the folder", path, ec.message());
  std::vector<DirEntry> entries;
  // The error_code form of increment reports a failure in ec instead of throwing; the check after
  // the loop catches one that ends the iteration.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // symlink_status describes the link itself, so a link to a folder is listed as Symlink, not as
    // Directory.
    const fs::file_status status = it->symlink_status(ec);
    if (ec) return failure("cannot read the folder", path, ec.message());
    entries.push_back({it->path().filename().string(), kind_of(status.type())});
  }
  if (ec) return failure("cannot read the folder", path, ec.message());
  // Sorts by plain byte comparison of the names, so "B" comes before "a".
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

Result<std::vector<std::uint8_t>> read_file(const PermissionSet& set, const fs::path& path) {
  if (!package::file_scope_allows(set, path)) return refused(path);
  Result<std::string> bytes = read_all(path);
  if (!bytes) return bytes.error();
  // Copies the string's chars into unsigned bytes; the length is unchanged.
  return std::vector<std::uint8_t>(bytes.value().begin(), bytes.value().end());
}

Result<std::string> read_text_file(const PermissionSet& set, const fs::path& path) {
  if (!package::file_scope_allows(set, path)) return refused(path);
  Result<std::string> text = read_all(path);
  if (!text) return text.error();
  // The whole file is checked at once: a single bad byte anywhere refuses the text, with nothing
  // returned.
  if (!package::is_valid_utf8(text.value())) return failure("cannot read", path, "not UTF-8 text");
  return text;
}

TextFileLines::TextFileLines(fs::path path, std::ifstream in) : path_(std::move(path)), in_(std::move(in)) {}

Result<std::unique_ptr<TextFileLines>> TextFileLines::open(const PermissionSet& set, const fs::path& path) {
  if (!package::file_scope_allows(set, path)) return refused(path);
  std::ifstream in(path, std::ios::binary);
  if (!in) return failure("cannot open", path, std::strerror(errno));
  return std::unique_ptr<TextFileLines>(new TextFileLines(path, std::move(in)));
}

Result<std::optional<std::string>> TextFileLines::next_line() {
  std::string line;
  // getline fails only when nothing is left; a last line with no line feed is still returned.
  if (!std::getline(in_, line)) {
    if (in_.bad()) return failure("cannot read", path_, std::strerror(errno));
    return std::optional<std::string>();
  }
  // Only one trailing CR is removed, so "a\r\n" gives "a" while "a\r\r\n" gives "a\r".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!package::is_valid_utf8(line)) return failure("cannot read", path_, "not UTF-8 text");
  return std::optional<std::string>(std::move(line));
}

}  // namespace yarelo::services::file
