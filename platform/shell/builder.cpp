/*
 * Turns the registered services into one run. run starts each service and merges their commands
 * after the core commands. It then requires every command name to be unique, builds the page
 * scripts and starts GTK. The window is made in the activate handler, which stores either the
 * Application or the failure in a RunState kept on run's stack while the loop runs.
 */
#include "shell/builder.h"

#include <algorithm>
#include <set>

#include "shell/application.h"
#include "shell/core_commands.h"
#include "shell/invoke_key.h"
#include "shell/owned_gtk.h"
#include "shell/page_scripts.h"

namespace yarelo::shell {
namespace {

// Shared between run and on_activate through the signal's data pointer; package and setup_hook
// refer to run's argument and the builder's field.
struct RunState {
  const package::ApplicationPackage& package;
  WindowParts parts;
  SetupHook& setup_hook;
  std::unique_ptr<Application> app;
  std::optional<RunFailure> failure;
};

void fail_setup(GtkApplication* gtk_app, RunState& state, Error error) {
  state.failure = RunFailure{RunFailure::Stage::Setup, std::move(error)};
  g_application_quit(G_APPLICATION(gtk_app));
}

void on_activate(GtkApplication* gtk_app, gpointer data) {
  RunState& state = *static_cast<RunState*>(data);
  // Set-up happens at most once: a later activate finds the Application or the failure already
  // stored, and a failure is never retried.
  if (state.app || state.failure) return;
  // parts are moved out here, which is why the guard above must stop a second set-up from using
  // them.
  auto made = Application::set_up(gtk_app, state.package, std::move(state.parts));
  if (!made) return fail_setup(gtk_app, state, made.error());
  state.app = std::move(made.value());
  if (state.setup_hook) {
    Status hooked = state.setup_hook(state.app->context());
    // A failing hook also quits the loop; the Application already made stays in state.app until
    // run resets it.
    if (!hooked) return fail_setup(gtk_app, state, hooked.error());
  }
}

}  // namespace

Result<AppBuilder> AppBuilder::create() {
  Result<std::string> key = make_invoke_key();
  if (!key) return key.error();
  return AppBuilder(std::move(key.value()));
}

AppBuilder::AppBuilder(std::string invoke_key) : invoke_key_(std::move(invoke_key)) {}

void AppBuilder::register_service(Service service) {
  std::erase_if(services_, [&](const Service& s) { return s.name == service.name; });
  services_.push_back(std::move(service));
}

void AppBuilder::set_setup_hook(SetupHook hook) {
  setup_hook_ = std::move(hook);
}

std::optional<RunFailure> AppBuilder::run(package::ApplicationPackage package) && {
  auto build_failure = [](std::string message) {
    return RunFailure{RunFailure::Stage::Build, Error{std::move(message)}};
  };
  for (Service& service : services_) {
    // Services without a start function are skipped; the first start that fails ends the run
    // before any later service is started.
    if (!service.start) continue;
    Status started = service.start();
    if (!started)
      return build_failure("the " + service.name + " service cannot start: " + started.error().message);
  }
  // The invoke key is moved out of the builder, which is why run is callable only on an rvalue.
  WindowParts parts{std::move(invoke_key_), core_commands(), {}, {}};
  for (Service& service : services_) {
    std::move(service.commands.begin(), service.commands.end(), std::back_inserter(parts.commands));
    if (service.on_new_page) parts.on_new_page.push_back(std::move(service.on_new_page));
  }
  std::set<std::string_view> names;
  // Example: if two services both offer "x|y", the build fails here with "two commands are named
  // x|y". The set holds views into parts.commands, which stays unchanged while the set is used.
  for (const Command& command : parts.commands)
    if (!names.insert(command.name).second) return build_failure("two commands are named " + command.name);
  Result<std::vector<std::string>> scripts = page_scripts(package, services_, parts.invoke_key);
  if (!scripts) return build_failure(scripts.error().message);
  parts.scripts = std::move(scripts.value());

  // GTK's own start would end the process by itself when there is no display.
  if (!gtk_init_check()) return RunFailure{RunFailure::Stage::Setup, Error{"no display can be opened"}};
  // No single-instance guard: every start is a program of its own.
  auto gtk_app = Owned<GtkApplication>::adopt(
      gtk_application_new(package.configuration.identifier.c_str(), G_APPLICATION_NON_UNIQUE));
  RunState state{package, std::move(parts), setup_hook_, {}, {}};
  g_signal_connect(gtk_app.get(), "activate", G_CALLBACK(on_activate), &state);
  // No arguments: the program reads no option of its own, and GTK none for it.
  g_application_run(G_APPLICATION(gtk_app.get()), 0, nullptr);
  // The window and web view are torn down here, while the GTK application is still held, before
  // the failure (or nothing) is returned.
  state.app.reset();
  return state.failure;
}

}  // namespace yarelo::shell
