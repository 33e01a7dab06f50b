/*
 * Manages a raw descriptor by hand. -1 marks a closed file, the move operations hand the
 * descriptor over and leave -1 behind, and the destructor closes it. append reopens a closed file,
 * deletes and recreates a non-empty file that the line would take past the limit, and writes in a
 * loop. The size is tracked from fstat.
 */
#include "services/logging/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "services/user_folder.h"

namespace yarelo::services {

namespace fs = std::filesystem;
using package::Error;
using package::Status;

namespace {

Error failure(std::string_view what, const fs::path& path, int error) {
  return Error{std::string(what) + " " + path.string() + ": " + std::strerror(error)};
}

}  // namespace

LogFile::LogFile(fs::path path, std::uint64_t max_size) : path_(std::move(path)), max_size_(max_size) {}

LogFile::LogFile(LogFile&& other) noexcept
    : path_(std::move(other.path_)),
      max_size_(other.max_size_),
      fd_(std::exchange(other.fd_, -1)),
      size_(other.size_) {}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
  // Skipped on self-move; otherwise close() would shut the descriptor the object keeps.
  if (this != &other) {
    close();
    path_ = std::move(other.path_);
    max_size_ = other.max_size_;
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

LogFile::~LogFile() {
  close();
}

package::Result<LogFile> LogFile::open(fs::path path, std::uint64_t max_size) {
  if (Status made = make_folder(path.parent_path()); !made) return made.error();
  LogFile file(std::move(path), max_size);
  if (Status opened = file.reopen(); !opened) return opened.error();
  if (file.size_ >= file.max_size_) {
    if (Status rotated = file.rotate(); !rotated) return rotated.error();
  }
  return file;
}

void LogFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Status LogFile::reopen() {
  close();
  // 0644 applies only when the file is created; an existing file keeps its permissions.
  int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return failure("cannot open", path_, errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Saved before close can change it, so the reported reason is fstat's.
    int error = errno;
    ::close(fd);
    return failure("cannot read the size of", path_, error);
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(info.st_size);
  return {};
}

Status LogFile::rotate() {
  close();
  // unlink, not a recursive remove: whatever else stands under the name is left alone.
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) return failure("cannot delete", path_, errno);
  return reopen();
}

Status LogFile::append(std::string_view line) {
  if (fd_ < 0) {
    if (Status opened = reopen(); !opened) return opened;
  }
  // An empty file takes even an oversized line: with a limit of 100, a 200 byte line is written
  // whole, and the next append rotates.
  if (size_ > 0 && size_ + line.size() > max_size_) {
    if (Status rotated = rotate(); !rotated) return rotated;
  }
  while (!line.empty()) {
    ssize_t written = ::write(fd_, line.data(), line.size());
    if (written < 0) {
      // Retried on a signal. A partial write is counted and the rest is written in the next turn.
      if (errno == EINTR) continue;
      return failure("cannot write to", path_, errno);
    }
    size_ += static_cast<std::uint64_t>(written);
    line.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace yarelo::services
