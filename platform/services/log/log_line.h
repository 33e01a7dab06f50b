#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "support/logger.h"

namespace yarelo::services::log {

// "ERROR", "WARN", "INFO", "DEBUG" or "TRACE".
std::string_view level_name(LogLevel level);

// "[YYYY-MM-DD][HH:MM:SS][target][LEVEL] message\n", the instant read in UTC whatever the
// system's time zone.
std::string format_log_line(std::chrono::system_clock::time_point when, std::string_view target,
                            LogLevel level, std::string_view message);

}  // namespace yarelo::services::log
