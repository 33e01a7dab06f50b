#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "support/result.h"
#include "support/unique_fd.h"

namespace yarelo::services::log {

// The host log file, private to its user: opened for appending, its size counted as it is
// written, and deleted and begun again when a line would take it past the limit. Not locked: the
// caller holds its lock.
class LogFile {
 public:
  // Makes the folder with its parents (see make_folder), opens the file and begins it again when
  // it already holds `max_size` bytes or more.
  static Result<LogFile> open(std::filesystem::path path, std::uint64_t max_size);

  // Writes `line` at the end, reopening the file first when an earlier attempt left it closed and
  // rotating it first when it holds bytes and the line would take it past the limit.
  Status append(std::string_view line);

  const std::filesystem::path& path() const { return path_; }
  std::uint64_t size() const { return size_; }

 private:
  LogFile(std::filesystem::path path, std::uint64_t max_size);
  Status reopen();
  Status rotate();

  std::filesystem::path path_;
  std::uint64_t max_size_;
  UniqueFd fd_;
  std::uint64_t size_ = 0;
};

}  // namespace yarelo::services::log
