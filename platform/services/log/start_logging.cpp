/*
 * Starts the host log and installs it as the process logger before routing GLib records, so those
 * records reach it rather than GLib's default writer.
 */
#include "services/log/start_logging.h"

#include <utility>

#include "services/log/glib_log_writer.h"
#include "support/logger.h"

namespace yarelo::services::log {

Result<std::shared_ptr<HostLog>> start_logging(LogSettings settings) {
  Result<std::unique_ptr<HostLog>> started = HostLog::start(std::move(settings));
  if (!started) return started.error();
  std::shared_ptr<HostLog> log = std::move(started).value();
  install_process_logger(log);
  route_glib_records_to_process_log();
  return log;
}

}  // namespace yarelo::services::log
