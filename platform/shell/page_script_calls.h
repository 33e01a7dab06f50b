#pragma once

#include <cstddef>
#include <string_view>

#include "yarelo/package/commands.h"

namespace yarelo::shell {

// Calls `visit` with the name of each command that a page script calls, as every service's page
// script writes a call: invoke('<command>', …). False when a call names its command in any other
// way, so that no call escapes a check.
template <typename Visit>
constexpr bool for_each_call(std::string_view script, Visit visit) {
  constexpr std::string_view kCall = "invoke(";
  for (std::size_t at = script.find(kCall); at != std::string_view::npos; at = script.find(kCall, at)) {
    at += kCall.size();
    if (script.substr(at, 1) != "'") return false;
    const std::size_t end = script.find('\'', ++at);
    if (end == std::string_view::npos) return false;
    visit(script.substr(at, end - at));
  }
  return true;
}

// Yes when each call of `script` names a declared command of `service`; each service asserts it
// of its page scripts when it is compiled.
constexpr bool calls_only_commands_of(std::string_view service, std::string_view script) {
  bool declared = true;
  const bool literal = for_each_call(script, [&](std::string_view command) {
    declared = declared && package::commands::is_declared(command) &&
               package::commands::service_of(command) == service;
  });
  return literal && declared;
}

}  // namespace yarelo::shell
