#pragma once

#include <memory>
#include <string_view>

#include "yarelo/package/log.h"

namespace yarelo::services {

using package::LogLevel;

// The process's logger, through which every component of the host logs. Until one is installed,
// records go nowhere. Safe to call from any thread, also while another thread installs.
void install_process_logger(std::shared_ptr<package::Logger> logger);
std::shared_ptr<package::Logger> process_logger();

void log(LogLevel level, std::string_view target, std::string_view message);
inline void log_error(std::string_view target, std::string_view message) {
  log(LogLevel::Error, target, message);
}
inline void log_warn(std::string_view target, std::string_view message) {
  log(LogLevel::Warn, target, message);
}
inline void log_info(std::string_view target, std::string_view message) {
  log(LogLevel::Info, target, message);
}
inline void log_debug(std::string_view target, std::string_view message) {
  log(LogLevel::Debug, target, message);
}
inline void log_trace(std::string_view target, std::string_view message) {
  log(LogLevel::Trace, target, message);
}

}  // namespace yarelo::services
