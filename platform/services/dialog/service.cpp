/*
 * Defines the dialog service: five commands, its page API object and a page script. The three box
 * commands come from message_box_command and differ only in buttons and log wording. The two file
 * commands come from file_dialog_command: the page's arguments are checked into FileDialogOptions,
 * the native dialog is shown, and each picked path passes package::allow_in_file_scope before any
 * path reaches the page. Every command runs on the main loop and answers later, from the dialog's
 * callback.
 */
#include "services/dialog/service.h"

#include "services/dialog/file_dialog.h"
#include "services/dialog/message_box.h"
#include "shell/page_script_calls.h"
#include "support/logger.h"
#include "yarelo/package/commands.h"
#include "yarelo/package/config.h"

namespace yarelo::services::dialog {
namespace {

using package::commands::operator""_command;
using shell::Answer;
using shell::CommandCall;
using shell::Json;
using shell::Respond;

constexpr std::string_view kName = "dialog";
constexpr std::string_view kTarget = "yarelo::services::dialog";

constexpr std::string_view kApiObject = R"js({
  message: (message) => invoke('dialog|message', { message }),
  ask: (message) => invoke('dialog|ask', { message }),
  confirm: (message) => invoke('dialog|confirm', { message }),
  open: (options = {}) => invoke('dialog|open', options),
  save: (options = {}) => invoke('dialog|save', options),
})js";
// Compile-time check of the API object's invoke calls through shell::calls_only_commands_of with
// this service's name.
static_assert(shell::calls_only_commands_of(kName, kApiObject));

// alert and confirm take their argument's own toString, so a missing argument is a type error
// (thrown by alert, a rejected promise from confirm) and no box opens.
constexpr std::string_view kPageScript = R"js(
window.alert = function alert(message) {
  invoke('dialog|message', { message: message.toString() }).catch(() => {});
};
window.confirm = async function confirm(message) {
  return invoke('dialog|confirm', { message: message.toString() });
};
)js";
// The same compile-time check, run over the page script.
static_assert(shell::calls_only_commands_of(kName, kPageScript));

// A missing argument or one that is not a string gives an empty string, not an error.
std::string string_arg(const Json& args, const char* name) {
  const auto found = args.find(name);
  return found != args.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// True only for a real JSON true: "multiple": "yes" or 1 gives false.
bool bool_arg(const Json& args, const char* name) {
  const auto found = args.find(name);
  return found != args.end() && found->is_boolean() && found->get<bool>();
}

// Only a malformed filters value is an error. Stray fields are dropped instead:
// {"filters":[{"name":"Images","extensions":["png",3]}]} gives one filter named Images with the
// suffix png only, and a null or missing filters gives none.
Result<FileDialogOptions> file_dialog_options(const Json& args, bool save) {
  FileDialogOptions options;
  options.save = save;
  options.multiple = bool_arg(args, "multiple");
  options.directory = bool_arg(args, "directory");
  options.title = string_arg(args, "title");
  if (const auto filters = args.find("filters"); filters != args.end() && !filters->is_null()) {
    if (!filters->is_array()) return Error{"filters must be a list"};
    for (const Json& filter : *filters) {
      if (!filter.is_object()) return Error{"each filter must be an object with name and extensions"};
      FileFilter made{string_arg(filter, "name"), {}};
      if (const auto extensions = filter.find("extensions");
          extensions != filter.end() && extensions->is_array())
        for (const Json& extension : *extensions)
          if (extension.is_string()) made.extensions.push_back(extension.get<std::string>());
      options.filters.push_back(std::move(made));
    }
  }
  return options;
}

// The three boxes share this body; buttons picks the box's buttons and the answer's shape, and
// kind only words the log lines.
shell::Command message_box_command(std::string_view name, Buttons buttons, const char* kind) {
  return {std::string(name), shell::RunsOn::MainLoop, [buttons, kind](CommandCall call, Respond respond) {
            const auto message = call.args.find("message");
            // An empty string is accepted; only a missing or non-string message is refused.
            if (message == call.args.end() || !message->is_string())
              return respond(Error{"the message must be a text"});
            log_info(kTarget, std::string("opened a ") + kind + " box");
            show_message_box(call.app.window, call.app.package.configuration.product_name,
                             message->get<std::string>(), buttons, [buttons, kind, respond](bool yes) {
                               // Labels the logged answer by the buttons shown: a false answer on
                               // a YesNo box is logged as "No", and on the others as "Cancel".
                               const bool yes_no = buttons == Buttons::YesNo;
                               log_info(kTarget,
                                        std::string("the ") + kind + " box was answered " +
                                            (yes ? (yes_no ? "Yes" : "OK") : (yes_no ? "No" : "Cancel")));
                               // A box with one OK button has no choice to report, so the page
                               // gets null; ask and confirm get true or false.
                               respond(Answer::of(buttons == Buttons::Ok ? Json(nullptr) : Json(yes)));
                             });
          }};
}

// open and save share this body; save decides the dialog kind and whether more than one path can
// come back.
shell::Command file_dialog_command(std::string_view name, bool save) {
  return {
      std::string(name), shell::RunsOn::MainLoop, [save](CommandCall call, Respond respond) {
        Result<FileDialogOptions> options = file_dialog_options(call.args, save);
        if (!options) return respond(options.error());
        // An empty or missing title falls back to the product name from the package configuration.
        if (options.value().title.empty())
          options.value().title = call.app.package.configuration.product_name;
        // Multiple is ignored for save, so a save answer is never an array.
        const bool multiple = options.value().multiple && !save;
        // recursive only counts together with directory; for files or a save it is never passed
        // on.
        const bool with_tree = options.value().directory && bool_arg(call.args, "recursive");
        const char* which = save ? "save" : "open";
        log_info(kTarget, std::string("opened the ") + which + " dialog");
        const package::PermissionSet& permissions = call.app.package.permissions;
        show_file_dialog(
            call.app.window, options.value(),
            [&permissions, multiple, with_tree, which, respond](std::vector<std::filesystem::path> paths) {
              log_info(kTarget, std::string("the ") + which + " dialog was answered with " +
                                    std::to_string(paths.size()) + (paths.size() == 1 ? " path" : " paths"));
              Json picked = Json::array();
              for (const auto& path : paths) {
                // A path the scope refuses ends the answer with that error, and no path is sent,
                // not even ones already accepted.
                Status allowed = package::allow_in_file_scope(permissions, path, with_tree);
                if (!allowed) return respond(allowed.error());
                picked.push_back(path.string());
              }
              // An empty list means the dialog was cancelled, which the page sees as null.
              if (paths.empty()) return respond(Answer::of(nullptr));
              // With multiple the page gets every path as an array, otherwise the first path as a
              // string.
              respond(Answer::of(multiple ? picked : picked[0]));
            });
      }};
}

}  // namespace

shell::Service service() {
  return shell::Service{
      std::string(kName),
      {},
      {
          message_box_command("dialog|message"_command, Buttons::Ok, "message"),
          message_box_command("dialog|ask"_command, Buttons::YesNo, "question"),
          message_box_command("dialog|confirm"_command, Buttons::OkCancel, "confirm"),
          file_dialog_command("dialog|open"_command, false),
          file_dialog_command("dialog|save"_command, true),
      },
      std::string(kApiObject),
      std::string(kPageScript),
      {},
  };
}

}  // namespace yarelo::services::dialog
