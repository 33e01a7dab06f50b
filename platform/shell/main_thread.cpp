#include "shell/main_thread.h"

#include <glib.h>

namespace yarelo::shell {

void run_on_main(std::function<void()> task) {
  // The loop's own thread holds the default context while the loop runs. Any other thread only
  // queues: were it to take the context itself (the loop has ended, the window is going away),
  // the task would run on that thread.
  if (g_main_context_is_owner(g_main_context_default())) return task();
  auto* held = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace yarelo::shell
