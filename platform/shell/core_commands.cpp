/*
 * Builds the shell's built-in commands. Each is made by answering: a main-loop command whose
 * answer comes from a function of the AppContext and is sent back at once as JSON. The three app
 * commands read the package configuration. The window commands read or change the GTK window, and
 * the inner size is read from the web view.
 */
#include "shell/core_commands.h"

#include <gtk/gtk.h>

#include "yarelo/package/commands.h"
#include "yarelo/package/config.h"

namespace yarelo::shell {
namespace {

// Each of these commands calls respond once, always with a success, and none of them reads the
// call's arguments.
Command answering(std::string_view name, std::function<Json(AppContext&)> answer) {
  return Command{std::string(name), RunsOn::MainLoop,
                 [answer](CommandCall call, Respond respond) { respond(Answer::of(answer(call.app))); }};
}

}  // namespace

std::vector<Command> core_commands() {
  using package::commands::operator""_command;
  return {
      answering("core:app|name"_command,
                [](AppContext& app) { return app.package.configuration.product_name; }),
      answering("core:app|version"_command,
                [](AppContext& app) { return app.package.configuration.version; }),
      answering("core:app|identifier"_command,
                [](AppContext& app) { return app.package.configuration.identifier; }),
      answering("core:window|title"_command,
                [](AppContext& app) { return std::string(gtk_window_get_title(app.window) ?: ""); }),
      answering("core:window|inner_size"_command,
                [](AppContext& app) {
                  // The size is the web view's allocated width and height, so any decoration of
                  // the window is left out.
                  return Json{{"width", gtk_widget_get_width(app.web_view)},
                              {"height", gtk_widget_get_height(app.web_view)}};
                }),
      answering("core:window|is_maximized"_command,
                [](AppContext& app) { return bool(gtk_window_is_maximized(app.window)); }),
      answering("core:window|toggle_maximize"_command,
                [](AppContext& app) {
                  if (gtk_window_is_maximized(app.window))
                    gtk_window_unmaximize(app.window);
                  else
                    gtk_window_maximize(app.window);
                  // The answer is JSON null: the page learns only that the toggle was asked for,
                  // not the new state.
                  return Json(nullptr);
                }),
  };
}

}  // namespace yarelo::shell
