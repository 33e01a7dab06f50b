#pragma once

#include <webkit/webkit.h>

#include <map>
#include <string>
#include <vector>

#include "shell/service.h"
#include "shell/task_pool.h"

namespace yarelo::shell {

// The script bridge of the window `main`: a message handler with reply on the web view's content
// manager. Each command is checked (origin, invoke key, grant), then run on the main loop or the
// task pool; the page's promise settles when the command answers.
class Bridge {
 public:
  Bridge(AppContext& app, std::string invoke_key, std::vector<Command> commands, TaskPool& pool);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  Status attach(WebKitUserContentManager* manager);

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  void handle(JSCValue* value, WebKitScriptMessageReply* reply);

  AppContext& app_;
  std::string invoke_key_;
  std::map<std::string, Command, std::less<>> commands_;
  TaskPool& pool_;
  WebKitUserContentManager* manager_ = nullptr;
  gulong handler_id_ = 0;
};

}  // namespace yarelo::shell
