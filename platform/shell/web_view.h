#pragma once

#include <webkit/webkit.h>

#include <filesystem>
#include <functional>
#include <string>

#include "shell/owned_webkit.h"
#include "shell/task_pool.h"
#include "yarelo/package/config.h"

namespace yarelo::shell {

// The web view of the window `main` with what it stands on: a network session whose data and
// cache live in the per-user folder, a web context that serves the private origin, media that
// start without a gesture, navigation kept to the private origin, a context menu with editing
// only, and recovery from a web process that ends.
class WebView {
 public:
  // Makes the session's folders (with their parents) before the view. The private origin's files
  // are decoded on `pool`; `new_page` is called each time the view begins a new page.
  static Result<std::unique_ptr<WebView>> create(const package::ApplicationPackage& package,
                                                 const std::filesystem::path& user_folder, TaskPool& pool,
                                                 std::function<void()> new_page);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
  WebKitUserContentManager* content_manager() const { return content_.get(); }
  // Opens the window's application path on the private origin.
  void open(const package::WindowSettings& window);

 private:
  WebView() = default;
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
                                 gpointer self);
  static gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                                  gpointer self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self);

  Owned<WebKitNetworkSession> session_;
  Owned<WebKitWebContext> context_;
  Owned<WebKitUserContentManager> content_;
  Owned<WebKitWebView> view_;
  std::function<void()> new_page_;
  unsigned recoveries_in_a_row_ = 0;
};

}  // namespace yarelo::shell
