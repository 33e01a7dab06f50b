#include "shell/task_pool.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>

#include "shell/main_thread.h"

namespace yarelo::shell {
namespace {

TEST(TaskPool, RunsEveryTaskOffTheCallersThread) {
  std::atomic<int> on_caller = 0;
  std::latch done(100);
  const auto caller = std::this_thread::get_id();
  TaskPool pool(3);
  for (int i = 0; i < 100; ++i)
    pool.post([&] {
      if (std::this_thread::get_id() == caller) ++on_caller;
      done.count_down();
    });
  done.wait();
  EXPECT_EQ(on_caller, 0);
}

// Closing the window ends the program even while a command waits for a read that nothing
// answers: the pool drops what has not begun and leaves the waiting task to end on its own.
TEST(TaskPool, ItsEndDoesNotWaitForATaskThatNeverEnds) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  std::latch begun(1);
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> waiting_ended = ended->get_future();
  std::atomic<bool> queued_ran = false;
  auto queued_holds = std::make_shared<int>(0);
  std::weak_ptr<int> queued_held = queued_holds;
  {
    TaskPool pool(1, std::chrono::milliseconds(100));
    pool.post([&, ended, read_end = pipe_ends[0]] {
      begun.count_down();
      char byte;
      // Blocks until the test writes, long after the pool is gone.
      EXPECT_EQ(::read(read_end, &byte, 1), 1);
      ended->set_value();
    });
    pool.post([&queued_ran, holds = std::move(queued_holds)] { queued_ran = true; });
    begun.wait();
  }
  EXPECT_FALSE(queued_ran);
  EXPECT_TRUE(queued_held.expired());  // dropped, on the thread that ended the pool
  ASSERT_EQ(::write(pipe_ends[1], "x", 1), 1);
  waiting_ended.wait();
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

// The WebKit objects a command carries to the pool are released on the main loop, whichever
// thread lets go of them last.
TEST(MainThread, ASharedValueIsDestroyedOnTheMainLoop) {
  struct Marker {
    std::thread::id* destroyed_on;
    GMainLoop* loop;
    Marker(std::thread::id* on, GMainLoop* l) : destroyed_on(on), loop(l) {}
    Marker(Marker&& other) noexcept
        : destroyed_on(std::exchange(other.destroyed_on, nullptr)), loop(other.loop) {}
    ~Marker() {
      if (!destroyed_on) return;
      *destroyed_on = std::this_thread::get_id();
      g_main_loop_quit(loop);
    }
  };
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::thread::id destroyed_on;
  std::shared_ptr<Marker> shared = released_on_main(Marker(&destroyed_on, loop));
  std::thread other([last = std::move(shared)]() mutable { last.reset(); });
  g_main_loop_run(loop);
  other.join();
  EXPECT_EQ(destroyed_on, std::this_thread::get_id());
  g_main_loop_unref(loop);
}

}  // namespace
}  // namespace yarelo::shell
