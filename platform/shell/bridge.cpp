#include "shell/bridge.h"

#include <memory>

#include "shell/bridge_check.h"
#include "shell/main_thread.h"
#include "shell/owned_webkit.h"
#include "shell/page_scripts.h"
#include "support/log_text.h"
#include "support/logger.h"
#include "yarelo/package/config.h"

namespace yarelo::shell {
namespace {

constexpr std::string_view kTarget = "yarelo::shell::bridge";

// What the page is waiting on: the reply and the script context its answer is made in.
struct PendingReply {
  Owned<WebKitScriptMessageReply> reply;
  Owned<JSCContext> context;
  std::string command;
};

JSCValue* answer_value(JSCContext* context, Answer answer) {
  if (answer.is_bytes) {
    // The reply carries no binary values (an ArrayBuffer arrives as an empty object), so bytes
    // travel as one Base64 text, a third larger, which the page's script turns into a Uint8Array
    // instead of a JSON array of numbers, several times larger.
    auto text = Owned<char>::adopt(g_base64_encode(answer.bytes.data(), answer.bytes.size()));
    return jsc_value_new_string(context, text.get());
  }
  const std::string text = answer.json.dump(-1, ' ', false, Json::error_handler_t::replace);
  return jsc_value_new_from_json(context, text.c_str());
}

void settle(const PendingReply& pending, Result<Answer> result) {
  if (!result) {
    log_warn(kTarget, "the command " + pending.command + " failed: " + log_excerpt(result.error().message));
    webkit_script_message_reply_return_error_message(pending.reply.get(), result.error().message.c_str());
    return;
  }
  auto value = Owned<JSCValue>::adopt(answer_value(pending.context.get(), std::move(result.value())));
  webkit_script_message_reply_return_value(pending.reply.get(), value.get());
}

}  // namespace

Bridge::Bridge(AppContext& app, std::string invoke_key, std::vector<Command> commands, TaskPool& pool)
    : app_(app), invoke_key_(std::move(invoke_key)), pool_(pool) {
  for (Command& command : commands) {
    std::string name = command.name;
    commands_.emplace(std::move(name), std::move(command));
  }
}

Bridge::~Bridge() {
  if (manager_) {
    g_signal_handler_disconnect(manager_, handler_id_);
    webkit_user_content_manager_unregister_script_message_handler(
        manager_, std::string(kBridgeHandler).c_str(), nullptr);
  }
}

Status Bridge::attach(WebKitUserContentManager* manager) {
  const std::string name(kBridgeHandler);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(manager, name.c_str(), nullptr))
    return Error{"the script bridge cannot be registered"};
  manager_ = manager;
  handler_id_ = g_signal_connect(manager, ("script-message-with-reply-received::" + name).c_str(),
                                 G_CALLBACK(on_message), this);
  return {};
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer self) {
  static_cast<Bridge*>(self)->handle(value, reply);
  return TRUE;
}

void Bridge::handle(JSCValue* value, WebKitScriptMessageReply* reply) {
  auto refuse = [&](const std::string& reason) {
    log_warn(kTarget, "refused a command: " + reason);
    webkit_script_message_reply_return_error_message(reply, ("command refused: " + reason).c_str());
  };

  auto json = Owned<char>::adopt(jsc_value_to_json(value, 0));
  Result<BridgeMessage> message = parse_bridge_message(json ? json.get() : "");
  if (!message) return refuse(message.error().message);
  const char* page_uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(app_.web_view));
  if (auto reason = refusal_of(message.value(), invoke_key_, page_uri ? page_uri : "",
                               package::kMainWindowLabel, app_.package.permissions))
    return refuse(*reason);
  const auto found = commands_.find(*message.value().command);
  if (found == commands_.end())
    return refuse("the shell has no command " + quoted_text(*message.value().command));

  const Command& command = found->second;
  // Answers may come from a pool thread or later from a dialog; the reply is made, and it and its
  // script context are released, on the main loop.
  std::shared_ptr<PendingReply> pending =
      released_on_main(PendingReply{Owned<WebKitScriptMessageReply>::share(reply),
                                    Owned<JSCContext>::share(jsc_value_get_context(value)), command.name});
  Respond respond = [pending](Result<Answer> result) {
    auto held = std::make_shared<Result<Answer>>(std::move(result));
    run_on_main([pending, held] { settle(*pending, std::move(*held)); });
  };
  CommandCall call{std::move(message.value().args), app_};
  if (command.runs_on == RunsOn::TaskPool) {
    pool_.post(
        [run = command.run, call = std::move(call), respond]() mutable { run(std::move(call), respond); });
  } else {
    command.run(std::move(call), respond);
  }
}

}  // namespace yarelo::shell
