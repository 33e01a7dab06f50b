#pragma once

#include <string_view>

namespace yarelo::package {

enum class LogLevel { Error, Warn, Info, Debug, Trace };

// Where the package's components send their records; the shell plugs its host log in here.
class Logger {
 public:
  virtual ~Logger() = default;
  virtual void log(LogLevel level, std::string_view target, std::string_view message) = 0;
};

}  // namespace yarelo::package
