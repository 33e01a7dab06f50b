#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/service.h"
#include "yarelo/package/permissions.h"

namespace yarelo::shell {

// One command as the page's bridge script posts it: {"cmd": …, "key": …, "args": {…}}.
struct BridgeMessage {
  std::optional<std::string> command;
  std::optional<std::string> key;
  Json args = Json::object();
};

// Reads the posted JSON; a field of the wrong type counts as missing.
Result<BridgeMessage> parse_bridge_message(std::string_view json_text);

// A text from the page, quoted with its control characters escaped and cut to a bounded length
// (log_excerpt), fit for a log line.
std::string quoted_text(std::string_view text);

// "scheme://host[:port]" of an absolute address, exactly as written; empty when it has none.
std::string origin_of(std::string_view uri);

// Yes when `uri` lies on the private origin.
bool on_private_origin(std::string_view uri);

// Why the command must be refused, or nothing when it may run. In this order: the page's origin
// (`page_uri` is the address of the web view's page), the run's invoke key, the grant of the
// permission set to `window_label`.
std::optional<std::string> refusal_of(const BridgeMessage& message, std::string_view invoke_key,
                                      std::string_view page_uri, std::string_view window_label,
                                      const package::PermissionSet& permissions);

}  // namespace yarelo::shell
