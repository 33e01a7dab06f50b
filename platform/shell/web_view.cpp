/*
 * Builds and runs the window's WebKit view. create makes the user folders, then the session, the
 * context with the private origin registered, the content manager, the policies and the settings.
 * It then connects static signal handlers that receive the WebView as user data; the destructor
 * disconnects them by that pointer, so no signal reaches a freed object. recoveries_in_a_row_
 * links load-finished events with web-process ends to stop endless reloading.
 */
#include "shell/web_view.h"

#include "shell/bridge_check.h"
#include "shell/private_origin.h"
#include "support/log_text.h"
#include "support/logger.h"
#include "support/user_folder.h"
#include "yarelo/package/private_origin.h"

namespace yarelo::shell {
namespace {

constexpr std::string_view kTarget = "yarelo::shell::web_view";
// A page that takes its web process down each time it loads is not loaded again for ever.
constexpr unsigned kMaxRecoveriesInARow = 3;

// The fallback covers any value outside the three that the switch names.
const char* termination_reason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "it crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "it exceeded the memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "it was ended by the shell";
  }
  return "of an unknown reason";
}

// What the page's context menu keeps: editing. Going back, reloading, opening or downloading
// links, images and media have no place in a player's window.
bool editing_action(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
      return true;
    default:
      return false;
  }
}

}  // namespace

Result<std::unique_ptr<WebView>> WebView::create(const package::ApplicationPackage& package,
                                                 const std::filesystem::path& user_folder, TaskPool& pool,
                                                 std::function<void()> new_page) {
  const std::filesystem::path data = user_folder / "webview" / "data";
  const std::filesystem::path cache = user_folder / "webview" / "cache";
  // The parent comes first: user_folder/webview is made before the data and cache folders inside
  // it. Any failure stops creation before WebKit objects exist.
  for (const auto& folder : {data.parent_path(), data, cache}) {
    Status made = make_folder(folder);
    if (!made) return Error{"the web view's data folder cannot be made: " + made.error().message};
  }

  // Plain new, because the constructor is private.
  std::unique_ptr<WebView> out(new WebView());
  out->new_page_ = std::move(new_page);
  out->session_ = Owned<WebKitNetworkSession>::adopt(webkit_network_session_new(data.c_str(), cache.c_str()));
  out->context_ = Owned<WebKitWebContext>::adopt(webkit_web_context_new());
  register_private_origin(out->context_.get(), package, pool);
  out->content_ = Owned<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  auto policies = Owned<WebKitWebsitePolicies>::adopt(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  auto settings = Owned<WebKitSettings>::adopt(
      webkit_settings_new_with_settings("enable-developer-extras", FALSE, nullptr));

  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", out->session_.get(), "web-context",
                              out->context_.get(), "user-content-manager", out->content_.get(),
                              "website-policies", policies.get(), "settings", settings.get(), nullptr));
  // A null result from g_object_new fails create; the session, context and manager already made
  // are released with out.
  if (!view) return Error{"the web view cannot be created"};
  // Sinks the floating reference into one that view_ owns, so the view outlives its removal from
  // any container until WebView is destroyed.
  out->view_ = Owned<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
  // Raw pointer given to every handler; it stays valid only because the destructor disconnects
  // them all by it.
  WebView* self = out.get();
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), self);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), self);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), self);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), self);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), self);
  return out;
}

WebView::~WebView() {
  if (view_) g_signal_handlers_disconnect_by_data(view_.get(), this);
}

void WebView::open(const package::WindowSettings& window) {
  // For a window url of "index.html", loads kPrivateOrigin + "/index.html", which on_request
  // serves as "/index.html".
  const std::string address = std::string(package::kPrivateOrigin) + "/" + window.url;
  webkit_web_view_load_uri(view_.get(), address.c_str());
}

gboolean WebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
  // Responses are left to WebKit's default handling; only navigations and new windows are judged
  // here.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A null URI becomes empty and so is never on the private origin.
  const std::string address = uri ? uri : "";
  // The one window stays the only one, and every frame in it stays on the private origin.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && on_private_origin(address)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  const std::string origin = origin_of(address);
  log_warn(kTarget,
           std::string(type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? "refused a new window for "
                                                                             : "refused a navigation to ") +
               (origin.empty() ? quoted_text(address.substr(0, address.find(':'))) : log_excerpt(origin)));
  // Ignoring and returning TRUE marks the decision as made, so WebKit applies no default.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void WebView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  WebView& self = *static_cast<WebView*>(data);
  // What the services held for the page before is of no use to the new one.
  if (event == WEBKIT_LOAD_COMMITTED && self.new_page_) self.new_page_();
  // A page that finished loading resets the count, so only terminations without a finished load in
  // between add up.
  if (event == WEBKIT_LOAD_FINISHED) self.recoveries_in_a_row_ = 0;
}

gboolean WebView::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  const std::string origin = origin_of(uri ? uri : "");
  log_warn(kTarget, "loading a page of " + (origin.empty() ? std::string("no origin") : log_excerpt(origin)) +
                        " failed: " + (error ? error->message : "unknown error"));
  // FALSE lets other handlers and WebKit's default error page run after the log.
  return FALSE;
}

gboolean WebView::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer) {
  // Walks from the last item to the first, so removing an item shifts none that are still to be
  // visited.
  for (guint i = webkit_context_menu_get_n_items(menu); i-- > 0;) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    if (!editing_action(webkit_context_menu_item_get_stock_action(item)))
      webkit_context_menu_remove(menu, item);
  }
  // No menu at all where there is nothing to edit.
  return webkit_context_menu_get_n_items(menu) == 0;
}

void WebView::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer data) {
  WebView& self = *static_cast<WebView*>(data);
  // With a limit of 3, the first three terminations in a row raise the count 0→1→2→3 and each
  // reloads. The fourth is only logged.
  if (self.recoveries_in_a_row_ >= kMaxRecoveriesInARow) {
    log_error(kTarget, std::string("the web process ended because ") + termination_reason(reason) +
                           ", again before the page could load; it is not loaded again");
    return;
  }
  ++self.recoveries_in_a_row_;
  log_error(kTarget, std::string("the web process ended because ") + termination_reason(reason) +
                         "; loading the page again");
  webkit_web_view_reload(view);
}

}  // namespace yarelo::shell
