#include "support/logger.h"

#include <atomic>

namespace yarelo {

namespace {

// Never destroyed: threads may log while the process ends.
std::atomic<std::shared_ptr<Logger>>& slot() {
  static auto* logger = new std::atomic<std::shared_ptr<Logger>>();
  return *logger;
}

}  // namespace

void install_process_logger(std::shared_ptr<Logger> logger) {
  slot().store(std::move(logger));
}

std::shared_ptr<Logger> process_logger() {
  return slot().load();
}

void log_at(LogLevel level, std::string_view target, std::string_view message) {
  if (std::shared_ptr<Logger> logger = process_logger()) logger->log(level, target, message);
}

}  // namespace yarelo
