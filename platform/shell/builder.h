#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/service.h"
#include "yarelo/package/config.h"

namespace yarelo::shell {

// Called once the window `main` exists; an error ends the run.
using SetupHook = std::function<Status(AppContext& app)>;

struct RunFailure {
  enum class Stage {
    Build,  // a service did not start, or the parts do not fit together
    Setup,  // the window, its web view or the setup hook, once the loop was ready
  };
  Stage stage;
  Error error;
};

// Puts the application together: the run's invoke key, the services in their order, the setup
// hook; then runs it.
class AppBuilder {
 public:
  // A fresh invoke key from the system's random source, no service, the default setup hook (which
  // does nothing).
  static Result<AppBuilder> create();
  explicit AppBuilder(std::string invoke_key);

  // Adds the service at the end; a service of the same name is replaced, and so moves to the end.
  void register_service(Service service);
  void set_setup_hook(SetupHook hook);

  const std::string& invoke_key() const { return invoke_key_; }
  const std::vector<Service>& services() const { return services_; }

  // Starts the services in their order, then the GTK application and its loop; when the loop is
  // ready, creates the window `main` and calls the setup hook. Returns when the loop has ended:
  // nothing after the window was closed, else what failed.
  std::optional<RunFailure> run(package::ApplicationPackage package) &&;

 private:
  std::string invoke_key_;
  std::vector<Service> services_;
  SetupHook setup_hook_;
};

}  // namespace yarelo::shell
