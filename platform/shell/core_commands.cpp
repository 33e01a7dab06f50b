#include "shell/core_commands.h"

#include "yarelo/package/permissions.h"

namespace yarelo::shell {
namespace {

Command answering(std::string_view name, std::function<Json(AppContext&)> answer) {
  return Command{std::string(name), RunsOn::MainLoop,
                 [answer](CommandCall call, Respond respond) { respond(Answer::of(answer(call.app))); }};
}

}  // namespace

std::vector<Command> core_commands() {
  using namespace package::commands;
  return {
      answering(kAppName, [](AppContext& app) { return app.package.configuration.product_name; }),
      answering(kAppVersion, [](AppContext& app) { return app.package.configuration.version; }),
      answering(kAppIdentifier, [](AppContext& app) { return app.package.configuration.identifier; }),
      answering(kWindowTitle,
                [](AppContext& app) { return std::string(gtk_window_get_title(app.window) ?: ""); }),
      answering(kWindowInnerSize,
                [](AppContext& app) {
                  return Json{{"width", gtk_widget_get_width(app.web_view)},
                              {"height", gtk_widget_get_height(app.web_view)}};
                }),
      answering(kWindowIsMaximized,
                [](AppContext& app) { return bool(gtk_window_is_maximized(app.window)); }),
      answering(kWindowToggleMaximize,
                [](AppContext& app) {
                  if (gtk_window_is_maximized(app.window))
                    gtk_window_unmaximize(app.window);
                  else
                    gtk_window_maximize(app.window);
                  return Json(nullptr);
                }),
  };
}

}  // namespace yarelo::shell
