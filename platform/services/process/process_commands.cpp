/*
 * Builds the process service: an exit command and a restart command, both run on the main loop.
 * Its page script defines a frozen, enumerable process object that invokes them. Exit checks its
 * code, logs it and ends the process at once. Restart logs and tries to start a new copy, and it
 * answers only when that fails.
 */
#include "services/process/process_commands.h"

#include "services/logging/process_log.h"
#include "services/process/process_service.h"
#include "yarelo/package/permissions.h"

namespace yarelo::services {
namespace {

using shell::Answer;
using shell::CommandCall;
using shell::Respond;

constexpr std::string_view kTarget = "yarelo::services::process";

constexpr std::string_view kApiScript = R"js((() => {
  const invoke = window.__YARELO_INTERNALS__.invoke;
  Object.defineProperty(window.__YARELO__, 'process', {
    enumerable: true,
    value: Object.freeze({
      exit: (code = 0) => invoke('process|exit', { code }),
      restart: () => invoke('process|restart'),
    }),
  });
})();
)js";

}  // namespace

shell::Service process_service() {
  using namespace package::commands;
  shell::Command exit_command{
      std::string(kProcessExit), shell::RunsOn::MainLoop, [](CommandCall call, Respond respond) {
        const auto code = call.args.find("code");
        // A missing or non-integer code is refused. The page script sends 0 when its caller gives
        // none.
        if (code == call.args.end() || !code->is_number_integer())
          return respond(package::Error{"the exit code must be a whole number"});
        const int value = code->get<int>();
        // Logged first: nothing runs after exit_process, and the call is never answered.
        log_info(kTarget, "ending the program with exit code " + std::to_string(value));
        process::exit_process(value);
      }};
  shell::Command restart_command{std::string(kProcessRestart), shell::RunsOn::MainLoop,
                                 [](CommandCall, Respond respond) {
                                   log_info(kTarget, "restarting the program");
                                   package::Status restarted = process::restart_process();
                                   // Reached only when the new process could not be started, so
                                   // the answer is always that error.
                                   respond(restarted.error());
                                 }};
  return shell::Service{
      "process", {}, {std::move(exit_command), std::move(restart_command)}, std::string(kApiScript), {}, {}};
}

}  // namespace yarelo::services
