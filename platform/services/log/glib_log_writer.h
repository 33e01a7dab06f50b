#pragma once

#include "support/logger.h"

namespace yarelo::services::log {

// The level of a GLib record: error and critical are ERROR, warning WARN, message and info INFO,
// debug DEBUG. `glib_level` is a GLogLevelFlags value.
LogLevel level_of_glib(int glib_level);

// Sends every structured GLib record (GLib, GTK, WebKit) to the process's logger, its domain as
// the target. Without a logger installed, GLib's default writer takes the record. Once per process;
// later calls do nothing.
void route_glib_records_to_process_log();

}  // namespace yarelo::services::log
