/*
 * Implements TaskPool around one shared State. post queues a task under the mutex and wakes a
 * worker. work loops taking tasks. The destructor stops the pool, drops the queue and waits up to
 * grace_ for running tasks. Each thread holds its own shared_ptr to State, so a detached thread
 * keeps the mutex and queue valid after the pool is gone.
 */
#include "shell/task_pool.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace yarelo::shell {

struct TaskPool::State {
  std::mutex mutex;
  std::condition_variable wake;  // a task came, or the pool stops
  std::condition_variable idle;  // a task ended
  std::deque<std::function<void()>> tasks;
  unsigned running = 0;
  bool stopping = false;
};

void TaskPool::work(const std::shared_ptr<State>& state) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(state->mutex);
      state->wake.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
      // Stopping wins over queued work; the destructor has emptied the queue in the same locked
      // step anyway.
      if (state->stopping) return;
      task = std::move(state->tasks.front());
      state->tasks.pop_front();
      ++state->running;
    }
    task();
    task = nullptr;  // what it holds goes while it still counts as running
    {
      std::lock_guard lock(state->mutex);
      --state->running;
    }
    state->idle.notify_all();
  }
}

TaskPool::TaskPool(unsigned threads, std::chrono::milliseconds grace)
    : size_(threads), grace_(grace), state_(std::make_shared<State>()) {}

TaskPool::~TaskPool() {
  std::deque<std::function<void()>> dropped;
  bool ended = false;
  {
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    dropped.swap(state_->tasks);
    state_->wake.notify_all();
    // Returns false when grace_ passes with tasks still running; those threads are then detached,
    // not joined.
    ended = state_->idle.wait_for(lock, grace_, [&] { return state_->running == 0; });
  }
  for (std::thread& thread : threads_) {
    if (ended)
      thread.join();
    else
      thread.detach();
  }
}

void TaskPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(state_->mutex);
    state_->tasks.push_back(std::move(task));
    // Threads start lazily and under the lock, so two first posts cannot both start a set.
    if (threads_.empty()) {
      for (unsigned i = 0; i < size_; ++i) {
        threads_.emplace_back([state = state_] { work(state); });
        pthread_setname_np(threads_.back().native_handle(), "task-pool");
      }
    }
  }
  state_->wake.notify_one();
}

}  // namespace yarelo::shell
