#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "services/log/log_file.h"
#include "services/log/log_line.h"
#include "support/logger.h"
#include "support/result.h"

namespace yarelo::services::log {

inline constexpr std::uint64_t LOG_MAX_FILE_SIZE = 40'000;

// The most of a record's target and message that its line carries: a record that comes whole from
// outside (a library's message, the page's log command) can neither flood the outputs nor, alone,
// take the log file's place of everything before it.
inline constexpr std::size_t kMaxLoggedTargetBytes = 128;
inline constexpr std::size_t kMaxLoggedMessageBytes = 2048;

struct LogSettings {
  std::filesystem::path directory;
  std::string file_name;
  std::uint64_t max_file_size = LOG_MAX_FILE_SIZE;
};

// The product name as a file name with its extension replaced by "log".
std::string log_file_name(std::string_view product_name);

// The folder "logs" of `user_folder` and the product's log file name.
LogSettings log_settings_in(const std::filesystem::path& user_folder);

// What the log writes to besides its file; tests replace them.
struct LogEnvironment {
  std::function<std::chrono::system_clock::time_point()> now = [] {
    return std::chrono::system_clock::now();
  };
  std::FILE* out = stdout;
  std::FILE* err = stderr;  // where failed writes are reported, with their record
};

// Every record of every level, as one line on standard output and then in the log file, each
// output under its own lock and written through at once. A line shows no control character and no
// user information of an address, and its target and message are cut to their bounds.
class HostLog final : public Logger {
 public:
  static Result<std::unique_ptr<HostLog>> start(LogSettings settings, LogEnvironment environment = {});

  void log(LogLevel level, std::string_view target, std::string_view message) override;

  const std::filesystem::path& file_path() const { return file_.path(); }

 private:
  HostLog(LogFile file, LogEnvironment environment);
  void write_out(const std::string& line);
  void write_file(const std::string& line);
  void report(std::string_view what, std::string_view reason, const std::string& line);

  LogEnvironment environment_;
  std::mutex out_mutex_;
  std::mutex file_mutex_;
  LogFile file_;
};

}  // namespace yarelo::services::log
