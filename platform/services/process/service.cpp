/*
 * Builds the process service: two commands, both run on the main loop, which the page reaches
 * through the script object in kApiObject. The exit command checks its argument, then logs and
 * ends the program with that code. The restart command logs, calls restart_process and hands the
 * error of its Status to respond.
 */
#include "services/process/service.h"

#include "services/process/control.h"
#include "shell/page_script_calls.h"
#include "support/logger.h"
#include "yarelo/package/commands.h"

namespace yarelo::services::process {
namespace {

using package::commands::operator""_command;
using shell::Answer;
using shell::CommandCall;
using shell::Respond;

constexpr std::string_view kName = "process";
constexpr std::string_view kTarget = "yarelo::services::process";

constexpr std::string_view kApiObject = R"js({
  exit: (code = 0) => invoke('process|exit', { code }),
  restart: () => invoke('process|restart'),
})js";
// Checked at compile time: the build stops unless calls_only_commands_of accepts the script object
// for the service name kName.
static_assert(shell::calls_only_commands_of(kName, kApiObject));

}  // namespace

shell::Service service() {
  shell::Command exit_command{
      std::string("process|exit"_command), shell::RunsOn::MainLoop, [](CommandCall call, Respond respond) {
        const auto code = call.args.find("code");
        // A missing "code", or one that is not a whole number (such as 2.5 or "1"), is answered
        // with an error and the program keeps running.
        if (code == call.args.end() || !code->is_number_integer())
          return respond(Error{"the exit code must be a whole number"});
        const int value = code->get<int>();
        log_info(kTarget, "ending the program with exit code " + std::to_string(value));
        exit_process(value);
      }};
  shell::Command restart_command{std::string("process|restart"_command), shell::RunsOn::MainLoop,
                                 [](CommandCall, Respond respond) {
                                   log_info(kTarget, "restarting the program");
                                   Status restarted = restart_process();
                                   respond(restarted.error());
                                 }};
  return shell::Service{std::string(kName),      {}, {std::move(exit_command), std::move(restart_command)},
                        std::string(kApiObject), {}, {}};
}

}  // namespace yarelo::services::process
