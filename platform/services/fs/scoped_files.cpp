/*
 * Reads files for the fs service through descriptors that the file scope has checked twice.
 * open_in_scope checks the path, opens it with flags chosen by purpose, resolves what was really
 * opened through /proc/self/fd and checks that result too, then reads its stat data. exists,
 * read_dir, read_file, read_text_file and TextFileLines::open all start there and work only on the
 * descriptor returned. read_more and read_all read in 64 KiB chunks up to kMaxReadBytes.
 * TextFileLines keeps a buffer and a start offset between next_line calls.
 */
#include "services/fs/scoped_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "support/utf8.h"

namespace yarelo::services::fs {

namespace stdfs = std::filesystem;
using package::FileScope;

namespace {

// Each read asks the system for at most 64 KiB (65536 bytes).
constexpr std::size_t kChunkBytes = 64 * 1024;

Error refused(const stdfs::path& path) {
  return Error{"not allowed by the file scope: " + path.string()};
}

Error failure(std::string_view what, const stdfs::path& path, std::string_view reason) {
  return Error{std::string(what) + " " + path.string() + ": " + std::string(reason)};
}

// Names the limit in MiB: 32 * 1024 * 1024 >> 20 is 32, so the text reads "longer than 32 MiB".
Error too_long(const stdfs::path& path, std::string_view what) {
  return failure("cannot read", path,
                 std::string(what) + " longer than " + std::to_string(kMaxReadBytes >> 20) +
                     " MiB, the most one read gives");
}

enum class OpenFor {
  LookingUp,  // nothing is read: any kind of file
  Listing,    // a folder
  Reading,    // a regular file
};

struct Opened {
  UniqueFd fd;
  struct stat info {};
};

// Opens `path` as the file scope allows it: the path is checked first, then what was opened.
// Opening never waits (a FIFO without a writer, a device); a file that is not of the kind asked
// for is refused at once. When the system cannot open the path, `open_error` gets its reason.
Result<Opened> open_in_scope(const FileScope& scope, const stdfs::path& path, OpenFor purpose,
                             int* open_error = nullptr) {
  if (!scope.allows(path)) return refused(path);
  // O_CLOEXEC keeps the descriptor out of any process that this program starts.
  int flags = O_CLOEXEC;
  // O_PATH opens any kind of file without reading it, which is all that a lookup needs.
  if (purpose == OpenFor::LookingUp) flags |= O_PATH;
  if (purpose == OpenFor::Listing) flags |= O_RDONLY | O_DIRECTORY | O_NONBLOCK;
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  if (purpose == OpenFor::Reading) flags |= O_RDONLY | O_NOCTTY | O_NONBLOCK;
  Opened opened{UniqueFd(::open(path.c_str(), flags))};
  if (!opened.fd) {
    const int error = errno;
    if (open_error) *open_error = error;
    return failure("cannot open", path, std::strerror(error));
  }
  std::error_code ec;
  // The descriptor's /proc/self/fd link names the file that was actually opened, after every
  // symbolic link was followed.
  const stdfs::path resolved = stdfs::read_symlink("/proc/self/fd/" + std::to_string(opened.fd.get()), ec);
  if (ec) return failure("cannot tell what was opened for", path, ec.message());
  // The second check runs on the resolved path, so a link that leads outside the scope is refused
  // even though its own path was allowed.
  if (!scope.allows_opened(resolved)) return refused(path);
  if (::fstat(opened.fd.get(), &opened.info) != 0)
    return failure("cannot look up", path, std::strerror(errno));
  // fstat is taken on the same descriptor, so the kind checked is that of the opened file and not
  // of whatever the path names now.
  if (purpose == OpenFor::Reading && !S_ISREG(opened.info.st_mode))
    return failure("cannot read", path, "not a regular file");
  return opened;
}

// Reads up to one chunk from `fd` onto the end of `bytes`: the system's answer to the read.
template <typename Bytes>
ssize_t read_more(int fd, Bytes& bytes) {
  // The buffer grows by a full chunk for the read and is cut back to what arrived: with had = 10
  // and got = 100 the size becomes 110, and with got = -1 it stays 10.
  const std::size_t had = bytes.size();
  bytes.resize(had + kChunkBytes);
  const ssize_t got = ::read(fd, bytes.data() + had, kChunkBytes);
  bytes.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  return got;
}

// The rest of the file, at most kMaxReadBytes.
template <typename Bytes>
Result<Bytes> read_all(const stdfs::path& path, Opened opened) {
  // A file whose stat size is already too large is refused before a single byte is read.
  if (static_cast<std::uint64_t>(opened.info.st_size) > kMaxReadBytes) return too_long(path, "the file is");
  Bytes bytes;
  // Room for the stated size plus one byte, taken in one allocation up front.
  bytes.reserve(static_cast<std::size_t>(opened.info.st_size) + 1);
  for (;;) {
    // The file may have grown since it was looked at.
    if (bytes.size() > kMaxReadBytes) return too_long(path, "the file is");
    const ssize_t got = read_more(opened.fd.get(), bytes);
    if (got == 0) return bytes;
    // A read interrupted by a signal (EINTR) is simply retried; any other failure ends the read
    // with errno's text.
    if (got < 0 && errno != EINTR) return failure("cannot read", path, std::strerror(errno));
  }
}

EntryKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISLNK(mode)) return EntryKind::Symlink;
  return EntryKind::Other;
}

}  // namespace

Result<bool> exists(const FileScope& scope, const stdfs::path& path) {
  int open_error = 0;
  Result<Opened> opened = open_in_scope(scope, path, OpenFor::LookingUp, &open_error);
  // Reaching this point means the path was allowed and opened, so it exists.
  if (opened) return true;
  // Inside the scope a missing file is an answer, not a failure.
  if (open_error == ENOENT || open_error == ENOTDIR) return false;
  return opened.error();
}

Result<std::vector<DirEntry>> read_dir(const FileScope& scope, const stdfs::path& path) {
  Result<Opened> opened = open_in_scope(scope, path, OpenFor::Listing);
  if (!opened) return opened.error();
  DIR* folder = ::fdopendir(opened.value().fd.get());
  if (!folder) return failure("cannot read the folder", path, std::strerror(errno));
  // After fdopendir the stream closes the descriptor, so UniqueFd lets go of it and it is not
  // closed twice.
  opened.value().fd.release();  // the folder's stream owns it now
  std::unique_ptr<DIR, int (*)(DIR*)> closing(folder, ::closedir);
  std::vector<DirEntry> entries;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno set back to 0 beforehand
    // tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (!entry) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // Looked up relative to the open folder without following links, so the kind is that of the
    // entry itself, and the entry is not found again by its full path.
    if (::fstatat(::dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
      return failure("cannot read the folder", path, std::strerror(errno));
    entries.push_back({std::string(name), kind_of(info.st_mode)});
  }
  if (errno != 0) return failure("cannot read the folder", path, std::strerror(errno));
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

Result<std::vector<std::uint8_t>> read_file(const FileScope& scope, const stdfs::path& path) {
  Result<Opened> opened = open_in_scope(scope, path, OpenFor::Reading);
  if (!opened) return opened.error();
  return read_all<std::vector<std::uint8_t>>(path, std::move(opened.value()));
}

Result<std::string> read_text_file(const FileScope& scope, const stdfs::path& path) {
  Result<Opened> opened = open_in_scope(scope, path, OpenFor::Reading);
  if (!opened) return opened.error();
  Result<std::string> text = read_all<std::string>(path, std::move(opened.value()));
  if (text && !is_valid_utf8(text.value())) return failure("cannot read", path, "not UTF-8 text");
  return text;
}

TextFileLines::TextFileLines(stdfs::path path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

Result<std::unique_ptr<TextFileLines>> TextFileLines::open(const FileScope& scope, const stdfs::path& path) {
  Result<Opened> opened = open_in_scope(scope, path, OpenFor::Reading);
  if (!opened) return opened.error();
  return std::unique_ptr<TextFileLines>(new TextFileLines(path, std::move(opened.value().fd)));
}

Result<std::optional<std::string>> TextFileLines::next_line() {
  std::string line;
  // from marks where the search for a line feed resumes, so bytes already searched are not scanned
  // again after more are read.
  std::size_t from = start_;  // no line feed stands between start_ and here
  for (;;) {
    const std::size_t feed = buffer_.find('\n', from);
    if (feed != std::string::npos) {
      // With buffer_ "ab\ncd" and start_ 0 this gives "ab" and moves start_ to 3.
      line.assign(buffer_, start_, feed - start_);
      start_ = feed + 1;
      break;
    }
    if (at_end_) {
      // Once the file is exhausted and every byte has been given, each later call returns nullopt.
      if (start_ == buffer_.size()) return std::optional<std::string>();
      // The last line may lack a line feed: the "cd" left over above comes back on its own.
      line.assign(buffer_, start_);
      start_ = buffer_.size();
      break;
    }
    // Unread bytes with no line feed beyond 32 MiB make the line too long, which stops the buffer
    // from growing without end.
    if (buffer_.size() - start_ > kMaxReadBytes) return too_long(path_, "a line is");
    // Bytes already returned are dropped before reading more, so the buffer holds at most the
    // current line plus one chunk.
    buffer_.erase(0, start_);
    start_ = 0;
    from = buffer_.size();
    const ssize_t got = read_more(fd_.get(), buffer_);
    if (got < 0 && errno != EINTR) return failure("cannot read", path_, std::strerror(errno));
    // A read of 0 bytes marks the end; an EINTR read only loops again, since read_more has cut the
    // buffer back to its old size.
    if (got == 0) at_end_ = true;
  }
  // One trailing CR is removed, so lines ending in CR LF come back like lines ending in LF.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!is_valid_utf8(line)) return failure("cannot read", path_, "not UTF-8 text");
  return std::optional<std::string>(std::move(line));
}

}  // namespace yarelo::services::fs
