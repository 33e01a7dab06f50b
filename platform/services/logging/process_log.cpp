/*
 * Keeps the process logger in one atomic shared pointer. install stores it, and readers load a
 * counted copy, so a logger replaced while a record is being written stays alive until that record
 * is done.
 */
#include "services/logging/process_log.h"

#include <atomic>

namespace yarelo::services {

namespace {

// Never destroyed: threads may log while the process ends.
std::atomic<std::shared_ptr<package::Logger>>& slot() {
  static auto* logger = new std::atomic<std::shared_ptr<package::Logger>>();
  return *logger;
}

}  // namespace

void install_process_logger(std::shared_ptr<package::Logger> logger) {
  slot().store(std::move(logger));
}

std::shared_ptr<package::Logger> process_logger() {
  return slot().load();
}

void log(LogLevel level, std::string_view target, std::string_view message) {
  if (std::shared_ptr<package::Logger> logger = process_logger()) logger->log(level, target, message);
}

}  // namespace yarelo::services
