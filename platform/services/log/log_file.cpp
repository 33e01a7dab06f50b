/*
 * Keeps the host log file open for appending with mode 0600 and tracks its size in memory,
 * starting from the size fstat reports at each opening. append reopens a file that an earlier
 * failure left closed. It deletes and recreates the file when a line would take a non-empty file
 * past the limit, and it loops until the whole line is written. Each error names the action, the
 * path and the system reason.
 */
#include "services/log/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "support/user_folder.h"

namespace yarelo::services::log {

namespace fs = std::filesystem;

namespace {

Error failure(std::string_view what, const fs::path& path, int error) {
  return Error{std::string(what) + " " + path.string() + ": " + std::strerror(error)};
}

}  // namespace

LogFile::LogFile(fs::path path, std::uint64_t max_size) : path_(std::move(path)), max_size_(max_size) {}

Result<LogFile> LogFile::open(fs::path path, std::uint64_t max_size) {
  if (Status made = make_folder(path.parent_path()); !made) return made.error();
  LogFile file(std::move(path), max_size);
  if (Status opened = file.reopen(); !opened) return opened.error();
  // A file already at or past the limit from an earlier run starts over at once. With a 40000 byte
  // limit, a 40000 byte file is deleted and a 39999 byte file is kept.
  if (file.size_ >= file.max_size_) {
    if (Status rotated = file.rotate(); !rotated) return rotated.error();
  }
  return file;
}

Status LogFile::reopen() {
  // Closed first, so that a failure below leaves fd_ empty and the next append tries again.
  fd_.reset();
  UniqueFd fd(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) return failure("cannot open", path_, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return failure("cannot read the size of", path_, errno);
  // A file of an earlier run may have been made readable by others.
  if ((info.st_mode & 077) != 0 && ::fchmod(fd.get(), 0600) != 0)
    return failure("cannot make private", path_, errno);
  fd_ = std::move(fd);
  // Counted from the file's real size, not zero, so lines of an earlier run count towards the
  // limit.
  size_ = static_cast<std::uint64_t>(info.st_size);
  return {};
}

Status LogFile::rotate() {
  fd_.reset();
  // unlink, not a recursive remove: whatever else stands under the name is left alone.
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) return failure("cannot delete", path_, errno);
  return reopen();
}

Status LogFile::append(std::string_view line) {
  if (!fd_) {
    if (Status opened = reopen(); !opened) return opened;
  }
  // Only a non-empty file is rotated. With a limit of 100, a 150 byte line goes whole into an
  // empty file, and the next line rotates it.
  if (size_ > 0 && size_ + line.size() > max_size_) {
    if (Status rotated = rotate(); !rotated) return rotated;
  }
  while (!line.empty()) {
    ssize_t written = ::write(fd_.get(), line.data(), line.size());
    if (written < 0) {
      // A write interrupted before writing anything is retried. A short write moves past the
      // written bytes and loops for the rest.
      if (errno == EINTR) continue;
      return failure("cannot write to", path_, errno);
    }
    size_ += static_cast<std::uint64_t>(written);
    line.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace yarelo::services::log
