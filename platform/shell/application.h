#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/bridge.h"
#include "shell/service.h"
#include "shell/task_pool.h"
#include "shell/web_view.h"

namespace yarelo::shell {

// What the services give the window: the run's invoke key, every command, the page scripts in
// their order, and what each service lets go of when the window begins a new page.
struct WindowParts {
  std::string invoke_key;
  std::vector<Command> commands;
  std::vector<std::string> scripts;
  std::vector<std::function<void()>> on_new_page;
};

// What the shell sets up once the loop is ready: the window `main` with its web view, its page
// scripts and its bridge. Destroying it closes the window, then ends the pools (see TaskPool)
// before what their tasks use goes away.
class Application {
 public:
  static Result<std::unique_ptr<Application>> set_up(GtkApplication* app,
                                                     const package::ApplicationPackage& package,
                                                     WindowParts parts);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  AppContext& context() { return context_; }

 private:
  explicit Application(const package::ApplicationPackage& package) : context_{package} {}

  AppContext context_;
  std::unique_ptr<WebView> web_view_;
  std::unique_ptr<Bridge> bridge_;
  // Last, so that they end before what their tasks use goes away. The private origin has threads
  // of its own, so that no command can hold up the page's files.
  TaskPool origin_pool_{2};
  TaskPool command_pool_;
};

}  // namespace yarelo::shell
