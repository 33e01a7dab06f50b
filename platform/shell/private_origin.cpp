/*
 * Serves the private scheme's requests from the package. on_request runs on the main loop and
 * hands package.serve to the task pool. finish, run back on the main loop, turns the
 * OriginResponse into a WebKit response. Server is handed to WebKit through GlibData for the
 * registration and holds references to the package and the pool. Both must therefore stay alive as
 * long as the context can call on_request.
 */
#include "shell/private_origin.h"

#include <memory>

#include "shell/glib_data.h"
#include "shell/main_thread.h"
#include "shell/owned_webkit.h"
#include "support/log_text.h"
#include "support/logger.h"
#include "yarelo/package/private_origin.h"

namespace yarelo::shell {
namespace {

constexpr std::string_view kTarget = "yarelo::shell::private_origin";

struct Server {
  const package::ApplicationPackage& package;
  TaskPool& pool;
};

void finish(WebKitURISchemeRequest* request, const std::string& method, const std::string& address,
            package::OriginResponse response) {
  log_info(kTarget, method + " " + log_excerpt(address) + " " + std::to_string(response.status) + " " +
                        response.content_type + " " + std::to_string(response.body.size()) + " bytes");
  using Body = GlibData<std::vector<uint8_t>>;
  // The body moves to the heap under GlibData so that GBytes can point at it without a copy.
  // Body::destroy frees it when the last reference to the bytes goes.
  std::vector<uint8_t>* body = Body::give(std::move(response.body));
  auto bytes =
      Owned<GBytes>::adopt(g_bytes_new_with_free_func(body->data(), body->size(), Body::destroy, body));
  auto stream = Owned<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto answer = Owned<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);
  webkit_uri_scheme_response_set_content_type(answer.get(), response.content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  Server& server = GlibData<Server>::of(data);
  // Released on the main loop, wherever the pool leaves its last copy.
  auto held = released_on_main(Owned<WebKitURISchemeRequest>::share(request));
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  std::string address = webkit_uri_scheme_request_get_uri(request);
  // Strips the origin so that serve sees a path. An address made by WebView::open, kPrivateOrigin
  // + "/index.html", arrives as "/index.html".
  if (address.starts_with(package::kPrivateOrigin)) address.erase(0, package::kPrivateOrigin.size());
  // method is copied, since it points into the request; a null method counts as GET. held keeps
  // the request alive until finish has answered it.
  server.pool.post([&server, held, method = std::string(method ? method : "GET"), address] {
    // Shared, so the main-loop callable holds the response by pointer and finish can move the body
    // out of it once.
    auto response =
        std::make_shared<package::OriginResponse>(server.package.serve(address, process_logger().get()));
    run_on_main(
        [held, method, address, response] { finish(held->get(), method, address, std::move(*response)); });
  });
}

}  // namespace

void register_private_origin(WebKitWebContext* context, const package::ApplicationPackage& package,
                             TaskPool& pool) {
  const std::string scheme(package::kPrivateScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request,
                                         GlibData<Server>::give(Server{package, pool}),
                                         GlibData<Server>::destroy);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Marks the scheme secure and CORS-enabled, so its pages get secure-context features and can
  // fetch across origins.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace yarelo::shell
