/*
 * Connects GLib's structured logging to the process logger. A writer function is installed once
 * per process. For each record it picks out the message and domain fields, maps GLib's level flags
 * to a LogLevel and passes them to whatever logger is installed when the record arrives.
 */
#include "services/log/glib_log_writer.h"

#include <glib.h>

#include <cstring>
#include <mutex>
#include <string_view>

#include "support/logger.h"

namespace yarelo::services::log {

namespace {

std::string_view field_text(const GLogField& field) {
  const char* text = static_cast<const char*>(field.value);
  if (!text) return {};
  // A negative length marks a NUL-terminated text. Otherwise the value holds exactly that many
  // bytes, which need not end in NUL.
  return field.length < 0 ? std::string_view(text)
                          : std::string_view(text, static_cast<std::size_t>(field.length));
}

GLogWriterOutput write_record(GLogLevelFlags level, const GLogField* fields, gsize n_fields, gpointer data) {
  // The logger is read for each record, so one installed after routing began still takes later
  // records.
  std::shared_ptr<Logger> logger = process_logger();
  if (!logger) return g_log_writer_default(level, fields, n_fields, data);
  // Stays "glib" when a record has no GLIB_DOMAIN field or its value is null.
  std::string_view domain = "glib";
  std::string_view message;
  for (gsize i = 0; i < n_fields; ++i) {
    if (std::strcmp(fields[i].key, "MESSAGE") == 0)
      message = field_text(fields[i]);
    else if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].value)
      domain = field_text(fields[i]);
  }
  logger->log(level_of_glib(level), domain, message);
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

LogLevel level_of_glib(int glib_level) {
  // Checked in this order, so error and critical win over warning, and warning over debug:
  // ERROR|WARNING gives Error.
  if (glib_level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) return LogLevel::Error;
  if (glib_level & G_LOG_LEVEL_WARNING) return LogLevel::Warn;
  if (glib_level & G_LOG_LEVEL_DEBUG) return LogLevel::Debug;
  // Message, info and levels of a library's own.
  return LogLevel::Info;
}

void route_glib_records_to_process_log() {
  // GLib stops the process when a second writer is set.
  static std::once_flag once;
  std::call_once(once, [] { g_log_set_writer_func(write_record, nullptr, nullptr); });
}

}  // namespace yarelo::services::log
