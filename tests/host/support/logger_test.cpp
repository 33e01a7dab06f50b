/*
 * Tests the process-wide logger slot. Records made while no logger is installed go nowhere and are
 * not replayed later. Each log helper passes its level, target and message through to the
 * installed logger, and replacing the logger while threads log loses no record. The fixture clears
 * the slot after each test, so one test's logger does not reach the next.
 */
#include "support/logger.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "test_support.h"

namespace yarelo {
namespace {

using testing::RecordingLogger;

class ProcessLogTest : public ::testing::Test {
 protected:
  void TearDown() override { install_process_logger(nullptr); }
};

// Records made while the package is built, before the log runs: neither printed nor kept for the
// logger installed later.
TEST_F(ProcessLogTest, RecordsBeforeALoggerIsInstalledGoNowhere) {
  // Clearing first keeps this test from depending on what an earlier test installed.
  install_process_logger(nullptr);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  log_error("t", "lost");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  auto recorder = std::make_shared<RecordingLogger>();
  install_process_logger(recorder);
  log_info("t", "kept");
  // Only "kept" reaches the recorder; "lost" was not held for it.
  EXPECT_EQ(recorder->messages(), std::vector<std::string>{"kept"});
}

TEST_F(ProcessLogTest, EachHelperLogsAtItsLevelThroughTheInstalledLogger) {
  auto recorder = std::make_shared<RecordingLogger>();
  install_process_logger(recorder);
  EXPECT_EQ(process_logger(), recorder);
  log_error("a", "1");
  log_warn("b", "2");
  log_info("c", "3");
  log_debug("d", "4");
  log_trace("e", "5");
  log_at(LogLevel::Info, "f", "6");
  ASSERT_EQ(recorder->records.size(), 6u);
  const LogLevel levels[] = {LogLevel::Error, LogLevel::Warn,  LogLevel::Info,
                             LogLevel::Debug, LogLevel::Trace, LogLevel::Info};
  // The target is 'a' + i and the message is i + 1, so record 2 must be target c, message 3, at
  // Info.
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(recorder->records[i].level, levels[i]);
    EXPECT_EQ(recorder->records[i].target, std::string(1, static_cast<char>('a' + i)));
    EXPECT_EQ(recorder->records[i].message, std::to_string(i + 1));
  }
}

// Each of the 40,000 calls lands in first or second, whichever is installed when it logs. The sum
// checks that none is lost, even for records still in flight to first after it is replaced.
TEST_F(ProcessLogTest, ALoggerReplacedWhileThreadsLogStaysAliveForTheRecordsInFlight) {
  class Counting : public Logger {
   public:
    void log(LogLevel, std::string_view, std::string_view) override { count.fetch_add(1); }
    std::atomic<int> count{0};
  };
  auto first = std::make_shared<Counting>(), second = std::make_shared<Counting>();
  install_process_logger(first);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 10'000; ++i) log_info("t", "m");
    });
  install_process_logger(second);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(first->count + second->count, 40'000);
}

}  // namespace
}  // namespace yarelo
