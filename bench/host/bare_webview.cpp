// The reference for the start benchmark and the program rig: a WebKitGTK 6.0 window set up as the
// program sets up its own (a network session kept in a data folder, a custom scheme registered
// secure and CORS-enabled, the same settings and website policies, 1000 x 850), without the
// program's shell: no script bridge, no services, no log.
//
//   yarelo_bare_webview DATA_FOLDER             shows a one-script page
//   yarelo_bare_webview DATA_FOLDER SITE PAGE   shows the files of the folder SITE, opening PAGE
//                                                (a path with its query, e.g. index.html)
//
// Prints "bare: served <path> at <microseconds of CLOCK_MONOTONIC>" for each request it answers,
// and ends with exit code 0 when its window is closed.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "yarelo/package/embedded_files.h"

namespace {

constexpr const char* kScheme = "bare";
constexpr std::string_view kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>bare</title>"
    "<script type=\"module\" src=\"/main.js\"></script></head><body></body></html>";
constexpr std::string_view kModule = "document.body.textContent = 'bare page';\n";

struct Options {
  std::string data_folder;
  // Empty for the one-script page.
  std::string site;
  std::string page;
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

void answer(WebKitURISchemeRequest* request, GBytes* body, guint status, const std::string& type) {
  Ref<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  Ref<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.ptr, static_cast<gint64>(g_bytes_get_size(body))));
  webkit_uri_scheme_response_set_content_type(response.ptr, type.c_str());
  webkit_uri_scheme_response_set_status(response.ptr, status, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response.ptr);
}

void answer_text(WebKitURISchemeRequest* request, std::string_view body, guint status, const char* type) {
  GBytes* bytes = g_bytes_new_static(body.data(), body.size());
  answer(request, bytes, status, type);
  g_bytes_unref(bytes);
}

// The file at `path` under the site folder, with the content type the program gives it; 404 for
// a path that leaves the folder or names no file.
void serve_file(WebKitURISchemeRequest* request, const Options& options, std::string_view path) {
  gchar* contents = nullptr;
  gsize length = 0;
  const bool inside = path.find("/..") == std::string_view::npos && path.find('\\') == std::string_view::npos;
  const std::string file = options.site + std::string(path);
  if (!inside || !g_file_get_contents(file.c_str(), &contents, &length, nullptr)) {
    answer_text(request, "not found", 404, "text/plain");
    return;
  }
  GBytes* body = g_bytes_new_take(contents, length);
  const auto* data = static_cast<const uint8_t*>(g_bytes_get_data(body, nullptr));
  answer(request, body, 200, yarelo::package::content_type_for(path, std::span(data, length)));
  g_bytes_unref(body);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* options = static_cast<const Options*>(data);
  const std::string_view path = webkit_uri_scheme_request_get_path(request);
  std::printf("bare: served %.*s at %lld\n", static_cast<int>(path.size()), path.data(),
              static_cast<long long>(g_get_monotonic_time()));
  std::fflush(stdout);
  if (!options->site.empty()) {
    serve_file(request, *options, path);
  } else if (path == "/main.js") {
    answer_text(request, kModule, 200, "text/javascript");
  } else {
    answer_text(request, kPage, 200, "text/html");
  }
}

void activate(GtkApplication* app, gpointer data) {
  auto* options = static_cast<Options*>(data);
  const std::string store = options->data_folder + "/data";
  const std::string cache = options->data_folder + "/cache";
  Ref<WebKitNetworkSession> session(webkit_network_session_new(store.c_str(), cache.c_str()));
  Ref<WebKitWebContext> context(webkit_web_context_new());
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.ptr);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  webkit_web_context_register_uri_scheme(context.ptr, kScheme, serve, options, nullptr);

  // The program's website policies and settings: media may start without a gesture, no
  // developer tools.
  Ref<WebKitWebsitePolicies> policies(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  Ref<WebKitSettings> settings(webkit_settings_new_with_settings("enable-developer-extras", FALSE, nullptr));

  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "bare web view");
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 850);
  auto* view = static_cast<GtkWidget*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session.ptr,
                                                    "web-context", context.ptr, "website-policies",
                                                    policies.ptr, "settings", settings.ptr, nullptr));
  gtk_window_set_child(GTK_WINDOW(window), view);
  const std::string address =
      std::string(kScheme) + "://localhost/" + (options->site.empty() ? "index.html" : options->page);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address.c_str());
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s DATA_FOLDER [SITE PAGE]\n", argv[0]);
    return 2;
  }
  Options options{argv[1], argc == 4 ? argv[2] : "", argc == 4 ? argv[3] : ""};
  Ref<GtkApplication> app(gtk_application_new("com.quorvane.yarelotv.bare", G_APPLICATION_NON_UNIQUE));
  g_signal_connect(app.ptr, "activate", G_CALLBACK(activate), &options);
  // GTK must not see the data folder as a file to open.
  char* gtk_argv[] = {argv[0], nullptr};
  return g_application_run(G_APPLICATION(app.ptr), 1, gtk_argv);
}
