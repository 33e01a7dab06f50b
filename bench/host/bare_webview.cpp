// The reference for the start benchmark and the program rig: the least a WebKitGTK 6.0 window
// takes to show a one-script page from a custom scheme, set up as the program sets up its own
// (a network session kept in a data folder, the scheme registered secure and CORS-enabled, the
// same website policies, 1000 x 850). Usage: yarelo_bare_webview DATA_FOLDER
//
// Prints "bare: module served at <microseconds of CLOCK_MONOTONIC>" when the page asks for its
// script module, and ends with exit code 0 when its window is closed.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr const char* kScheme = "bare";
constexpr std::string_view kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>bare</title>"
    "<script type=\"module\" src=\"/main.js\"></script></head><body></body></html>";
constexpr std::string_view kModule = "document.body.textContent = 'bare page';\n";

struct Options {
  std::string data_folder;
};

// Keeps one reference and drops it at the end of the scope.
template <typename T>
struct Ref {
  T* ptr;
  explicit Ref(T* p) : ptr(p) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() {
    if (ptr) g_object_unref(ptr);
  }
};

void answer(WebKitURISchemeRequest* request, std::string_view body, const char* type) {
  Ref<GInputStream> stream(g_memory_input_stream_new_from_data(body.data(), body.size(), nullptr));
  Ref<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.ptr, body.size()));
  webkit_uri_scheme_response_set_content_type(response.ptr, type);
  webkit_uri_scheme_response_set_status(response.ptr, 200, "OK");
  webkit_uri_scheme_request_finish_with_response(request, response.ptr);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const std::string_view path = webkit_uri_scheme_request_get_path(request);
  if (path == "/main.js") {
    std::printf("bare: module served at %lld\n", static_cast<long long>(g_get_monotonic_time()));
    std::fflush(stdout);
    answer(request, kModule, "text/javascript");
  } else {
    answer(request, kPage, "text/html");
  }
}

void activate(GtkApplication* app, gpointer data) {
  const auto* options = static_cast<const Options*>(data);
  const std::string store = options->data_folder + "/data";
  const std::string cache = options->data_folder + "/cache";
  Ref<WebKitNetworkSession> session(webkit_network_session_new(store.c_str(), cache.c_str()));
  Ref<WebKitWebContext> context(webkit_web_context_new());
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.ptr);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  webkit_web_context_register_uri_scheme(context.ptr, kScheme, serve, nullptr, nullptr);

  // The program's website policies: media may start without a gesture.
  Ref<WebKitWebsitePolicies> policies(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));

  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "bare web view");
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 850);
  auto* view = static_cast<GtkWidget*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session.ptr,
                                                    "web-context", context.ptr, "website-policies",
                                                    policies.ptr, nullptr));
  gtk_window_set_child(GTK_WINDOW(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DATA_FOLDER\n", argv[0]);
    return 2;
  }
  Options options{argv[1]};
  Ref<GtkApplication> app(gtk_application_new("com.quorvane.yarelotv.bare", G_APPLICATION_NON_UNIQUE));
  g_signal_connect(app.ptr, "activate", G_CALLBACK(activate), &options);
  // GTK must not see the data folder as a file to open.
  char* gtk_argv[] = {argv[0], nullptr};
  return g_application_run(G_APPLICATION(app.ptr), 1, gtk_argv);
}
