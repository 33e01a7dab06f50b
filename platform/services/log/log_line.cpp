/*
 * Formats one record as a single text line: a UTC timestamp, the target, the level name and the
 * message, ending in a line feed.
 */
#include "services/log/log_line.h"

#include <cstdio>

namespace yarelo::services::log {

std::string_view level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Error:
      return "ERROR";
    case LogLevel::Warn:
      return "WARN";
    case LogLevel::Info:
      return "INFO";
    case LogLevel::Debug:
      return "DEBUG";
    case LogLevel::Trace:
      return "TRACE";
  }
  // Reached only with a value outside the five enumerators, such as one cast from an integer.
  return "TRACE";
}

std::string format_log_line(std::chrono::system_clock::time_point when, std::string_view target,
                            LogLevel level, std::string_view message) {
  using namespace std::chrono;
  // Calendar arithmetic on the system clock's epoch, which is UTC: no time zone is consulted.
  const auto day = floor<days>(when);
  const year_month_day date{day};
  // Subtracting the day's start leaves the time since midnight, so 13:05:09.7 becomes 13:05:09
  // after flooring to seconds.
  const hh_mm_ss time{floor<seconds>(when - day)};
  // The stamp "[YYYY-MM-DD][HH:MM:SS]" is 22 characters plus NUL. snprintf truncates rather than
  // overflows for wider values.
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%04d-%02u-%02u][%02ld:%02ld:%02ld]", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                static_cast<long>(time.seconds().count()));
  const std::string_view name = level_name(level);
  std::string line;
  // The 6 covers the "[", "][", "] " and line feed that join the parts.
  line.reserve(sizeof stamp + target.size() + name.size() + message.size() + 6);
  line.append(stamp).append("[").append(target).append("][").append(name).append("] ");
  line.append(message).append("\n");
  return line;
}

}  // namespace yarelo::services::log
