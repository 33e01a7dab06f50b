/*
 * Checks one message posted by the page before the bridge runs it. The JSON is parsed into three
 * fields, two of them optional, and the page's origin is read from its address. The message is
 * then refused at the first check it fails, in a fixed order. Parts of a refusal text that come
 * from the page pass through log_excerpt.
 */
#include "shell/bridge_check.h"

#include "support/log_text.h"
#include "yarelo/package/private_origin.h"

namespace yarelo::shell {
namespace {

// Takes as long for every key of the same length, so the page learns nothing by timing.
bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // The XOR of each byte pair is ORed in even after a mismatch, so every character is visited;
  // diff stays 0 only when all pairs are equal.
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string quoted_text(std::string_view text) {
  return log_excerpt(Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace));
}

bool on_private_origin(std::string_view uri) {
  return origin_of(uri) == package::kPrivateOrigin;
}

Result<BridgeMessage> parse_bridge_message(std::string_view json_text) {
  // Parsing runs without exceptions: malformed text gives a discarded value, which the next line
  // turns into an error.
  Json parsed = Json::parse(json_text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return Error{"the message is not a JSON object"};
  BridgeMessage message;
  if (auto cmd = parsed.find("cmd"); cmd != parsed.end() && cmd->is_string())
    message.command = cmd->get<std::string>();
  if (auto key = parsed.find("key"); key != parsed.end() && key->is_string())
    message.key = key->get<std::string>();
  if (auto args = parsed.find("args"); args != parsed.end() && args->is_object())
    message.args = std::move(*args);
  return message;
}

std::string origin_of(std::string_view uri) {
  const size_t sep = uri.find("://");
  // sep == 0 means the address starts with "://" and has no scheme, so it counts as having no
  // origin.
  if (sep == std::string_view::npos || sep == 0) return {};
  const size_t end = uri.find_first_of("/?#", sep + 3);
  return std::string(uri.substr(0, end));
}

std::optional<std::string> refusal_of(const BridgeMessage& message, std::string_view invoke_key,
                                      std::string_view page_uri, std::string_view window_label,
                                      const package::PermissionSet& permissions) {
  const std::string origin = origin_of(page_uri);
  // The origin is checked before the key, so a page on another origin is refused without its key
  // being compared.
  if (origin != package::kPrivateOrigin)
    return "the calling page (" + (origin.empty() ? std::string("no origin") : log_excerpt(origin)) +
           ") is outside the private origin";
  if (!message.key) return std::string("the command carries no invoke key");
  if (!same_key(*message.key, invoke_key)) return std::string("the command carries another invoke key");
  if (!message.command) return std::string("the message names no command");
  if (!package::is_command_allowed(permissions, *message.command, window_label, origin))
    return "the command " + quoted_text(*message.command) + " is not granted to the window " +
           std::string(window_label);
  return std::nullopt;
}

}  // namespace yarelo::shell
