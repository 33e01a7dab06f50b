#include "shell/main_thread.h"

#include "shell/glib_data.h"

namespace yarelo::shell {

void run_on_main(std::function<void()> task) {
  // The loop's own thread holds the default context while the loop runs. Any other thread only
  // queues: were it to take the context itself (the loop has ended, the window is going away),
  // the task would run on that thread.
  if (g_main_context_is_owner(g_main_context_default())) return task();
  using Task = GlibData<std::function<void()>>;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        Task::of(data)();
        return G_SOURCE_REMOVE;
      },
      Task::give(std::move(task)), Task::destroy);
}

}  // namespace yarelo::shell
