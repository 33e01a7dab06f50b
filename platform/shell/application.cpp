/*
 * Sets up the window main once the loop is ready. It finds the main window's settings and makes
 * the per-user folder, then builds the web view and adds its page scripts. Next it creates the
 * window, attaches the bridge, loads the page and presents the window. A failure at any step
 * returns an error, and the partly built Application is destroyed with the unique_ptr that held
 * it.
 */
#include "shell/application.h"

#include <algorithm>

#include "shell/app_icon.h"
#include "shell/page_scripts.h"
#include "shell/window.h"
#include "support/logger.h"
#include "support/user_folder.h"

namespace yarelo::shell {
namespace {

constexpr std::string_view kTarget = "yarelo::shell::window";

}  // namespace

Result<std::unique_ptr<Application>> Application::set_up(GtkApplication* app,
                                                         const package::ApplicationPackage& package,
                                                         WindowParts parts) {
  const auto& windows = package.configuration.windows;
  const auto settings = std::find_if(windows.begin(), windows.end(), [](const package::WindowSettings& w) {
    return w.label == package::kMainWindowLabel;
  });
  // Only the entry labelled main is built here; other windows in the configuration are not looked
  // at.
  if (settings == windows.end()) return Error{"the configuration has no window main"};
  Result<std::filesystem::path> folder = make_user_folder(package.configuration.identifier);
  if (!folder) return Error{"the per-user folder cannot be made: " + folder.error().message};

  std::unique_ptr<Application> out(new Application(package));
  // The services' hooks are folded into one callback, so the web view can call each of them, in
  // registration order, from a single function.
  auto new_page = [hooks = std::move(parts.on_new_page)] {
    for (const auto& hook : hooks) hook();
  };
  Result<std::unique_ptr<WebView>> view =
      WebView::create(package, folder.value(), out->origin_pool_, std::move(new_page));
  if (!view) return view.error();
  out->web_view_ = std::move(view.value());
  add_page_scripts(out->web_view_->content_manager(), parts.scripts);

  register_app_icon();
  GtkWindow* window = create_window(app, *settings, package.configuration.identifier.c_str());
  out->context_.window = window;
  // GTK sets context_.window to null if it destroys the window first, so the destructor then skips
  // it instead of destroying a freed window.
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&out->context_.window));
  out->context_.web_view = out->web_view_->widget();
  gtk_window_set_child(window, out->context_.web_view);

  out->bridge_ = std::make_unique<Bridge>(out->context_, std::move(parts.invoke_key),
                                          std::move(parts.commands), out->command_pool_);
  // The bridge is attached before open, so the handler is already registered when the page first
  // runs and posts commands.
  Status attached = out->bridge_->attach(out->web_view_->content_manager());
  if (!attached) return attached.error();

  out->web_view_->open(*settings);
  gtk_window_present(window);
  log_info(kTarget, "created the window main: \"" + settings->title + "\", " +
                        std::to_string(static_cast<int>(settings->width)) + " x " +
                        std::to_string(static_cast<int>(settings->height)));
  return out;
}

Application::~Application() {
  if (context_.window) {
    // The weak pointer is removed first, so destroying the window does not write into this object
    // while it is being torn down.
    g_object_remove_weak_pointer(G_OBJECT(context_.window), reinterpret_cast<gpointer*>(&context_.window));
    gtk_window_destroy(context_.window);
  }
}

}  // namespace yarelo::shell
