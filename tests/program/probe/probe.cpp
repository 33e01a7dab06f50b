// A test program that runs the shell as the desktop program does (the same services, the same
// package) and, once the page has loaded, runs a script in the page's own world and prints its
// result. What cannot be seen from outside the window is checked through it: the host globals,
// the bridge's answers and refusals, the secure context.
//
//   yarelo-shell-probe [--open-answers <path>] <script.js> [path...]
//
// The script is the body of an async function, run each time a page has loaded; its value is
// printed as one line "PROBE-RESULT <json>" and the probe exits 0; an exception prints
// "PROBE-ERROR <message>" and exits 1. The value "again" prints nothing: the script loads the
// page again after giving it and runs once more there. Each path is added to the file scope
// first, as if the user had picked it.
// With --open-answers, a dialog service of the probe's own replaces the real one: its open
// dialog answers <path> at once, without showing anything and without adding <path> to the
// file scope, so the page meets a read of a path that the user never picked.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lib/package_thread.h"
#include "services/dialog/service.h"
#include "services/program_services.h"
#include "shell/builder.h"
#include "shell/owned_webkit.h"
#include "yarelo/package/commands.h"
#include "yarelo/package/permissions.h"

namespace {

using yarelo::shell::AppContext;
using yarelo::shell::Owned;

struct Probe {
  std::string script;
  int exit_code = 1;
};

void finish(Probe& probe, int code, const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  probe.exit_code = code;
  g_application_quit(g_application_get_default());
}

void on_result(GObject* view, GAsyncResult* result, gpointer data) {
  Probe& probe = *static_cast<Probe*>(data);
  Owned<GError> error;
  auto value = Owned<JSCValue>::adopt(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, error.out()));
  if (!value) return finish(probe, 1, std::string("PROBE-ERROR ") + (error ? error->message : "no value"));
  auto json = Owned<char>::adopt(jsc_value_to_json(value.get(), 0));
  if (json && std::strcmp(json.get(), "\"again\"") == 0) return;
  finish(probe, 0, std::string("PROBE-RESULT ") + (json ? json.get() : "undefined"));
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  Probe& probe = *static_cast<Probe*>(data);
  if (event != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_call_async_javascript_function(view, probe.script.c_str(), -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_result, &probe);
}

// The real dialog service, but its open dialog answers `path` and leaves the file scope alone.
yarelo::shell::Service dialog_answering(std::string path) {
  using yarelo::package::commands::operator""_command;
  yarelo::shell::Service service = yarelo::services::dialog::service();
  for (yarelo::shell::Command& command : service.commands)
    if (command.name == "dialog|open"_command)
      command.run = [path](yarelo::shell::CommandCall, yarelo::shell::Respond respond) {
        respond(yarelo::shell::Answer::of(path));
      };
  return service;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const char* open_answer = nullptr;
  if (argc > 2 && std::strcmp(argv[1], "--open-answers") == 0) {
    open_answer = argv[2];
    first = 3;
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: yarelo-shell-probe [--open-answers <path>] <script.js> [path...]\n");
    return 2;
  }
  std::ifstream in(argv[first]);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[first]);
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  Probe probe{text.str()};
  const std::vector<std::string> allowed(argv + first + 1, argv + argc);

  auto builder = yarelo::shell::AppBuilder::create();
  auto package = yarelo::package_thread(yarelo::package::embedded_file_table());
  if (!builder || !package) return 2;
  for (yarelo::shell::Service& service : yarelo::services::program_services())
    builder.value().register_service(std::move(service));
  // A second registration under the same name replaces the real service.
  if (open_answer) builder.value().register_service(dialog_answering(open_answer));
  builder.value().set_setup_hook([&](AppContext& app) -> yarelo::Status {
    for (const std::string& path : allowed) {
      auto status = yarelo::package::allow_in_file_scope(app.package.permissions, path);
      if (!status) return status;
    }
    g_signal_connect(app.web_view, "load-changed", G_CALLBACK(on_load_changed), &probe);
    return {};
  });
  auto failure = std::move(builder.value()).run(std::move(package.value()));
  if (failure) {
    std::fprintf(stderr, "yarelo-shell-probe: %s\n", failure->error.message.c_str());
    return 2;
  }
  return probe.exit_code;
}
