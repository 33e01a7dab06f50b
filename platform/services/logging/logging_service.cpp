/*
 * Starts the host log, shares it as the process logger and only then routes GLib records to it, so
 * they do not arrive before a logger exists.
 */
#include "services/logging/logging_service.h"

#include <utility>

#include "services/logging/glib_log_writer.h"
#include "services/logging/process_log.h"

namespace yarelo::services {

package::Result<std::shared_ptr<HostLog>> start_logging(LogSettings settings) {
  package::Result<std::unique_ptr<HostLog>> started = HostLog::start(std::move(settings));
  if (!started) return started.error();
  std::shared_ptr<HostLog> log = std::move(started).value();
  install_process_logger(log);
  route_glib_records_to_process_log();
  return log;
}

}  // namespace yarelo::services
