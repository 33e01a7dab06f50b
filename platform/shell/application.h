#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/bridge.h"
#include "shell/service.h"
#include "shell/task_pool.h"
#include "shell/web_view.h"

namespace yarelo::shell {

// What the shell sets up once the loop is ready: the window `main` with its web view, its page
// scripts and its bridge. Destroying it closes the window, then lets the pool's queued tasks
// finish before what they use goes away.
class Application {
 public:
  static package::Result<std::unique_ptr<Application>> set_up(GtkApplication* app,
                                                              const package::ApplicationPackage& package,
                                                              std::string invoke_key,
                                                              std::vector<Command> commands,
                                                              const std::vector<std::string>& scripts);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  AppContext& context() { return context_; }

 private:
  explicit Application(const package::ApplicationPackage& package) : context_{package} {}

  AppContext context_;
  std::unique_ptr<WebView> web_view_;
  std::unique_ptr<Bridge> bridge_;
  TaskPool pool_;  // last, so that it is joined before what its tasks use goes away
};

}  // namespace yarelo::shell
