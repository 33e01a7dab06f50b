#pragma once

#include <memory>
#include <string_view>

namespace yarelo {

enum class LogLevel { Error, Warn, Info, Debug, Trace };

// Where the host's components send their records; the logging service plugs its host log in.
class Logger {
 public:
  virtual ~Logger() = default;
  virtual void log(LogLevel level, std::string_view target, std::string_view message) = 0;
};

// The process's logger, through which every component of the host logs. Until one is installed,
// records go nowhere. Safe to call from any thread, also while another thread installs.
void install_process_logger(std::shared_ptr<Logger> logger);
std::shared_ptr<Logger> process_logger();

void log_at(LogLevel level, std::string_view target, std::string_view message);
inline void log_error(std::string_view target, std::string_view message) {
  log_at(LogLevel::Error, target, message);
}
inline void log_warn(std::string_view target, std::string_view message) {
  log_at(LogLevel::Warn, target, message);
}
inline void log_info(std::string_view target, std::string_view message) {
  log_at(LogLevel::Info, target, message);
}
inline void log_debug(std::string_view target, std::string_view message) {
  log_at(LogLevel::Debug, target, message);
}
inline void log_trace(std::string_view target, std::string_view message) {
  log_at(LogLevel::Trace, target, message);
}

}  // namespace yarelo
