/*
 * Writes each record as one formatted line to standard output and then to the size-bounded log
 * file. Each output has its own mutex, so two records of this log never interleave within one
 * output. start opens the file before the object exists. A failed write on either output is
 * reported to the error stream together with its line, and the other output is still written.
 */
#include "services/log/host_log.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "support/log_text.h"
#include "yarelo/package/config.h"

namespace yarelo::services::log {

namespace fs = std::filesystem;

std::string log_file_name(std::string_view product_name) {
  return fs::path(product_name).replace_extension("log").string();
}

LogSettings log_settings_in(const fs::path& user_folder) {
  return LogSettings{user_folder / "logs", log_file_name(package::kProductName)};
}

Result<std::unique_ptr<HostLog>> HostLog::start(LogSettings settings, LogEnvironment environment) {
  Result<LogFile> file = LogFile::open(settings.directory / settings.file_name, settings.max_file_size);
  if (!file) return file.error();
  return std::unique_ptr<HostLog>(new HostLog(std::move(file).value(), std::move(environment)));
}

HostLog::HostLog(LogFile file, LogEnvironment environment)
    : environment_(std::move(environment)), file_(std::move(file)) {}

void HostLog::log(LogLevel level, std::string_view target, std::string_view message) {
  // The message loses its user information before it is cut, so the bounds apply to the text that
  // is actually shown.
  const std::string line =
      format_log_line(environment_.now(), log_excerpt(target, kMaxLoggedTargetBytes), level,
                      log_excerpt(without_user_info(message), kMaxLoggedMessageBytes));
  write_out(line);
  write_file(line);
}

void HostLog::write_out(const std::string& line) {
  std::lock_guard lock(out_mutex_);
  // Reset so that the errno read after a failure belongs to this write.
  errno = 0;
  bool written = std::fwrite(line.data(), 1, line.size(), environment_.out) == line.size();
  // The flush runs even when fwrite fell short, and both must succeed, so the line is written
  // through at once.
  written = std::fflush(environment_.out) == 0 && written;
  if (written) return;
  const int error = errno;
  // Clearing the stream's error flag lets the next record try again instead of failing on a flag
  // left from this one.
  std::clearerr(environment_.out);
  // A program started without standard output: its lines go nowhere, and that is no failure.
  if (error != EBADF) report("standard output", std::strerror(error), line);
}

void HostLog::write_file(const std::string& line) {
  // Separate from the output lock, so one thread can write its file line while another writes to
  // standard output.
  std::lock_guard lock(file_mutex_);
  if (Status written = file_.append(line); !written) report("the log file", written.error().message, line);
}

void HostLog::report(std::string_view what, std::string_view reason, const std::string& line) {
  std::string text = "host log: writing to ";
  text.append(what).append(" failed (").append(reason).append("); the record was: ").append(line);
  std::fwrite(text.data(), 1, text.size(), environment_.err);
  std::fflush(environment_.err);
}

}  // namespace yarelo::services::log
