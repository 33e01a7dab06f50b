/*
 * Builds the JavaScript that a window injects into its pages and gives it to WebKit.
 * global_api_script, api_object_script and own_script fill the placeholders of three templates
 * through replace_all. page_scripts orders their output from the package's list of global API
 * scripts and the registered services. add_page_scripts installs the result at document start on
 * the private origin. The other two templates read window.__YARELO_INTERNALS__ and
 * window.__YARELO__, so they work only after the globals script has run.
 */
#include "shell/page_scripts.h"

#include <algorithm>

#include "shell/owned_webkit.h"
#include "yarelo/package/config.h"
#include "yarelo/package/private_origin.h"

namespace yarelo::shell {
namespace {

// The entry in the package's list that stands for the globals script and not for a service's
// member.
constexpr std::string_view kGlobalApiName = "global-api";

// Captures the message handler at document start, so nothing the page does later can replace it.
// Every refusal and failure of the host reaches the caller as an Error.
constexpr std::string_view kGlobalApiSource = R"js((() => {
  'use strict';
  const key = @KEY@;
  const handler = window.webkit.messageHandlers.@HANDLER@;
  const post = handler.postMessage.bind(handler);
  const invoke = (cmd, args = {}) =>
    post({ cmd, key, args }).catch((reason) => {
      throw reason instanceof Error ? reason : new Error(String(reason));
    });
  const fixed = (value) => ({ value, enumerable: true, writable: false, configurable: false });
  Object.defineProperty(window, '__YARELO_IPC__', fixed(Object.freeze({})));
  Object.defineProperty(window, '__YARELO_INTERNALS__', fixed(Object.freeze({ invoke })));
  Object.defineProperty(window, '__YARELO__', fixed({}));
})();
)js";

// A service's member of the global API object, frozen, under the service's name.
constexpr std::string_view kApiObjectSource = R"js((() => {
  const invoke = window.__YARELO_INTERNALS__.invoke;
  Object.defineProperty(window.__YARELO__, @NAME@, {
    enumerable: true,
    value: Object.freeze(@OBJECT@),
  });
})();
)js";

// Wraps a service's statements in a function scope with invoke bound, so their declarations stay
// out of the page's globals.
constexpr std::string_view kOwnScriptSource = R"js((() => {
  const invoke = window.__YARELO_INTERNALS__.invoke;
@SCRIPT@
})();
)js";

// The search resumes after the inserted text, so text that itself contains `what` is not replaced
// again. For example, replacing "@X@" with "@X@@X@" ends after one pass.
void replace_all(std::string& text, std::string_view what, std::string_view with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

std::string api_object_script(std::string_view service, std::string_view object) {
  std::string source(kApiObjectSource);
  // Written as a JSON string literal, which is also a valid JavaScript string, so quotes or
  // backslashes in the name stay inside the property key.
  replace_all(source, "@NAME@", Json(std::string(service)).dump());
  // The object is inserted as it stands, because it is a JavaScript expression and not a string.
  replace_all(source, "@OBJECT@", object);
  return source;
}

std::string own_script(std::string_view script) {
  std::string source(kOwnScriptSource);
  replace_all(source, "@SCRIPT@", script);
  return source;
}

std::string global_api_script(std::string_view invoke_key) {
  std::string source(kGlobalApiSource);
  // The key is quoted as JSON for the same reason as the name; the handler name is inserted bare
  // as a property name.
  replace_all(source, "@KEY@", Json(std::string(invoke_key)).dump());
  replace_all(source, "@HANDLER@", kBridgeHandler);
  return source;
}

Result<std::vector<std::string>> page_scripts(const package::ApplicationPackage& package,
                                              const std::vector<Service>& services,
                                              std::string_view invoke_key) {
  std::vector<std::string> scripts;
  for (const package::GlobalApiScript& script : package.global_api_scripts) {
    // The global-api entry yields the globals script. Every other entry must name a service with a
    // non-empty api_object, or the whole call fails.
    if (script.name == kGlobalApiName) {
      scripts.push_back(global_api_script(invoke_key));
      continue;
    }
    const auto service = std::find_if(services.begin(), services.end(),
                                      [&](const Service& s) { return s.name == script.name; });
    if (service == services.end() || service->api_object.empty())
      return Error{"no service provides the page script " + std::string(script.name)};
    scripts.push_back(api_object_script(service->name, service->api_object));
  }
  // The converse check: a service with an api_object that the package does not list is an error.
  // Services' own scripts follow all global API scripts, whether or not they are listed.
  for (const Service& service : services) {
    const bool listed =
        std::any_of(package.global_api_scripts.begin(), package.global_api_scripts.end(),
                    [&](const package::GlobalApiScript& script) { return script.name == service.name; });
    if (!service.api_object.empty() && !listed)
      return Error{"the package lists no page script of the service " + service.name};
    if (!service.page_script.empty()) scripts.push_back(own_script(service.page_script));
  }
  return scripts;
}

void add_page_scripts(WebKitUserContentManager* manager, const std::vector<std::string>& scripts) {
  // Built once on first call. WebKit takes the allow list as a null-terminated array of URI
  // patterns.
  static const std::string kPattern = std::string(package::kPrivateOrigin) + "/*";
  const char* const allow_list[] = {kPattern.c_str(), nullptr};
  for (const std::string& source : scripts) {
    auto script = Owned<WebKitUserScript>::adopt(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
  }
}

}  // namespace yarelo::shell
