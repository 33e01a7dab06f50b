#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/result.h"

// Declared as GTK declares them: a service that touches the window includes GTK itself.
typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;

namespace yarelo::package {
struct ApplicationPackage;
}

namespace yarelo::shell {

using Json = nlohmann::json;

// What a command answers: JSON, or bytes, which reach the page as Base64 text for the service's
// page script to turn into a Uint8Array.
struct Answer {
  Json json;
  std::vector<std::uint8_t> bytes;
  bool is_bytes = false;

  static Answer of(Json json) { return Answer{std::move(json), {}, false}; }
  static Answer of_bytes(std::vector<std::uint8_t> bytes) { return Answer{nullptr, std::move(bytes), true}; }
};

// Called once with the command's answer or the reason it failed; from any thread.
using Respond = std::function<void(Result<Answer>)>;

// The running application as commands see it. The window and the web view are touched only on
// the main thread.
struct AppContext {
  const package::ApplicationPackage& package;
  GtkWindow* window = nullptr;
  GtkWidget* web_view = nullptr;
};

struct CommandCall {
  Json args;  // an object; empty when the page passed none
  AppContext& app;
};

enum class RunsOn {
  MainLoop,  // may touch GTK; a command that waits for the user answers later
  TaskPool,  // may block (the file system); touches no GTK object
};

struct Command {
  std::string name;  // "<service>|<command>", the name the permission set grants
  RunsOn runs_on = RunsOn::MainLoop;
  std::function<void(CommandCall call, Respond respond)> run;
};

// A native service: its name, a start step that may fail, its commands, its member of the global
// API object, any page script of its own, and what it lets go of when the window begins a new page
// (called on the main loop). Its scripts call its commands as invoke('<command>', args), and the
// shell puts them into the page (page_scripts.h).
struct Service {
  std::string name;
  std::function<Status()> start;  // none: nothing to start
  std::vector<Command> commands;
  std::string api_object;             // a JavaScript expression; none: no member
  std::string page_script;            // JavaScript statements; none: no script of its own
  std::function<void()> on_new_page;  // none: it holds nothing for a page
};

}  // namespace yarelo::shell
