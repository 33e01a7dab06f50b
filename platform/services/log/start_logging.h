#pragma once

#include <memory>

#include "services/log/host_log.h"
#include "support/result.h"

namespace yarelo::services::log {

// The logging service's start step: starts the host log with `settings`, installs it as the
// process's logger and routes GLib's records to it. Fails when the log folder or file cannot be
// made, opened or begun again.
Result<std::shared_ptr<HostLog>> start_logging(LogSettings settings);

}  // namespace yarelo::services::log
