#pragma once

#include <webkit/webkit.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/service.h"

namespace yarelo::shell {

// The name under which the bridge's message handler is registered.
inline constexpr std::string_view kBridgeHandler = "yarelo";

// Defines the page's three host globals: the IPC marker `__YARELO_IPC__`, the bridge internals
// `__YARELO_INTERNALS__` (whose `invoke` posts a command with the run's key) and the global API
// object `__YARELO__`, to which the services' API scripts attach.
std::string global_api_script(std::string_view invoke_key);

// The script that attaches `object` to the global API object as the member `service`, and the one
// that runs a service's own `script`; in both, `invoke` calls a command.
std::string api_object_script(std::string_view service, std::string_view object);
std::string own_script(std::string_view script);

// The window's page scripts in their order: the global API scripts that the package lists (the
// globals, then each named service's member of the global API object), then each service's own
// page script in the order of registration. Fails when the package names a script that no service
// provides, and when a service has a member that the package does not name.
Result<std::vector<std::string>> page_scripts(const package::ApplicationPackage& package,
                                              const std::vector<Service>& services,
                                              std::string_view invoke_key);

// Adds the scripts at document start, to the top frame of the private origin's pages only.
void add_page_scripts(WebKitUserContentManager* manager, const std::vector<std::string>& scripts);

}  // namespace yarelo::shell
