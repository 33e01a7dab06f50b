/*
 * The log service. Its start step makes the user folder and starts logging in it. Its single
 * command lets the page write a record at a level the page names, always under the fixed page
 * target. calls_only_commands_of checks the page's API object at compile time. Level names are the
 * lower-case level names, so "warn" is accepted but "WARN" and "warning" are not.
 */
#include "services/log/service.h"

#include "services/log/start_logging.h"
#include "shell/bridge_check.h"
#include "shell/page_script_calls.h"
#include "support/logger.h"
#include "support/user_folder.h"
#include "yarelo/package/commands.h"
#include "yarelo/package/config.h"

namespace yarelo::services::log {
namespace {

using package::commands::operator""_command;
using shell::Answer;
using shell::Json;

constexpr std::string_view kName = "log";
constexpr std::string_view kPageTarget = "yarelo::page";

constexpr std::string_view kApiObject = R"js({
  log: (level, message) => invoke('log|log', { level, message }),
})js";
static_assert(shell::calls_only_commands_of(kName, kApiObject));

std::optional<LogLevel> level_named(std::string_view name) {
  for (const LogLevel level :
       {LogLevel::Error, LogLevel::Warn, LogLevel::Info, LogLevel::Debug, LogLevel::Trace}) {
    // Derived from level_name, so the accepted names cannot drift from the names written in log
    // lines.
    std::string lower(level_name(level));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == lower) return level;
  }
  return std::nullopt;
}

Status start() {
  // The folder comes from the package identifier, while the log file name comes from the product
  // name.
  Result<std::filesystem::path> folder = make_user_folder(package::kIdentifier);
  if (!folder) return folder.error();
  Result<std::shared_ptr<HostLog>> started = start_logging(log_settings_in(folder.value()));
  if (!started) return started.error();
  return {};
}

}  // namespace

shell::Service service() {
  shell::Command log_command{
      std::string("log|log"_command), shell::RunsOn::TaskPool,
      [](shell::CommandCall call, shell::Respond respond) {
        const auto level = call.args.find("level");
        const auto message = call.args.find("message");
        // A missing or non-text level gets the same refusal as an unknown name.
        const std::optional<LogLevel> parsed = level != call.args.end() && level->is_string()
                                                   ? level_named(level->get<std::string>())
                                                   : std::nullopt;
        // The level is checked before the message, so a call wrong in both reports only the level.
        if (!parsed) return respond(Error{"the level must be one of error, warn, info, debug, trace"});
        if (message == call.args.end() || !message->is_string())
          return respond(Error{"the message must be a text"});
        // Quoted, so that a line feed in it cannot forge a record.
        log_at(*parsed, kPageTarget, shell::quoted_text(message->get<std::string>()));
        respond(Answer::of(nullptr));
      }};
  return shell::Service{std::string(kName), start, {std::move(log_command)}, std::string(kApiObject), {}, {}};
}

}  // namespace yarelo::services::log
