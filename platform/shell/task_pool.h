#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace yarelo::shell {

// Runs the commands that may block, off the main thread. Its threads start with the first task.
// Destruction drops the tasks that have not begun and gives those running `grace` to end; a task
// still running after that (a read that the system never answers) is left to end on its own, so
// that closing the window always ends the program. Such a task must hold what it uses itself.
class TaskPool {
 public:
  static constexpr std::chrono::milliseconds kGrace{2000};

  explicit TaskPool(unsigned threads = 4, std::chrono::milliseconds grace = kGrace);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void post(std::function<void()> task);

 private:
  struct State;
  static void work(const std::shared_ptr<State>& state);

  unsigned size_;
  std::chrono::milliseconds grace_;
  std::shared_ptr<State> state_;  // shared with the threads, which may outlive the pool
  std::vector<std::thread> threads_;
};

}  // namespace yarelo::shell
