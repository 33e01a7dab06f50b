#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace yarelo::shell {

// Runs `task` on the main loop: at once when called from the running loop, else queued to it.
void run_on_main(std::function<void()> task);

// `value` shared, and destroyed on the main loop wherever its last copy goes: for the WebKit and
// GLib objects that a command carries to the task pool, which must be released where they live.
template <typename T>
std::shared_ptr<T> released_on_main(T value) {
  return std::shared_ptr<T>(new T(std::move(value)), [](T* held) { run_on_main([held] { delete held; }); });
}

}  // namespace yarelo::shell
