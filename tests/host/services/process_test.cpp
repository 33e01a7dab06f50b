/*
 * Starts the probe program at YARELO_PROCESS_PROBE as a child to check how exit_process and
 * restart_process end it, and calls start_detached and own_arguments in this process. spawn_probe
 * hands back the pid and the read side of a pipe whose write side only the probe and what it
 * starts hold. exit_code_of reaps the child, and wait_for_end then blocks until every holder of
 * the write side has ended, so files are read only once every run has finished writing.
 */
#include "services/process/control.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace yarelo::services::process {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

struct ProbeRun {
  pid_t pid;
  int pipe_read;  // reaches its end when every process holding the write side has ended
};

// Starts the probe with its standard output in `out` and the write side of a pipe inherited.
ProbeRun spawn_probe(const std::vector<std::string>& arguments, const fs::path& out) {
  int fds[2];
  // Neither end gets close-on-exec here. The next line marks only the read side, so the probe and
  // anything it execs keep the write side, and the probe never holds the read side.
  EXPECT_EQ(::pipe2(fds, 0), 0);
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, YARELO_PROCESS_PROBE, &actions, nullptr, argv.data(), environ), 0);
  // After the spawn this process closes its own write side, so end of file on the read side waits
  // only on the probe and its descendants.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  return {pid, fds[0]};
}

int exit_code_of(pid_t pid) {
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  return WEXITSTATUS(status);
}

void wait_for_end(int pipe_read) {
  char byte;
  for (;;) {
    const ssize_t got = ::read(pipe_read, &byte, 1);
    // Nothing is written to the pipe, so read blocks until it returns 0 at end of file. An
    // interrupted read is retried, and any other error stops the wait.
    if (got == 0 || (got < 0 && errno != EINTR)) break;
  }
  ::close(pipe_read);
}

class ExitProcessTest : public ::testing::TestWithParam<int> {};

TEST_P(ExitProcessTest, EndsWithTheGivenCodeAfterFlushingStandardOutput) {
  TempDir dir;
  const fs::path out = dir.path() / "out.txt";
  ProbeRun run = spawn_probe({"process_probe", "exit", std::to_string(GetParam())}, out);
  EXPECT_EQ(exit_code_of(run.pid), GetParam());
  wait_for_end(run.pipe_read);
  // Standard output goes to a file and is therefore fully buffered, so "flushed" without a line
  // feed reaches the file only if exit_process flushes it.
  EXPECT_EQ(read_file(out), "flushed");
}

INSTANTIATE_TEST_SUITE_P(Codes, ExitProcessTest, ::testing::Values(0, 7, 101));

TEST(RestartProcessTest, StartsTheSameExecutableWithTheSameArgumentsAndEndsWithZero) {
  TempDir dir;
  const fs::path marker = dir.path() / "second-run.txt";
  // An argument with a space and an empty one must survive the restart unchanged, as must an
  // argv[0] that differs from the executable's path.
  const std::vector<std::string> arguments = {"probe-name", "restart", marker.string(),
                                              "with space", "",        "last"};
  ProbeRun run = spawn_probe(arguments, dir.path() / "out.txt");
  EXPECT_EQ(exit_code_of(run.pid), 0);
  // The second run is not our child; the pipe it inherited tells when it has ended.
  wait_for_end(run.pipe_read);
  std::string expected;
  for (const auto& argument : arguments) expected += argument + "\n";
  EXPECT_EQ(read_file(marker), expected);
}

TEST(StartDetachedTest, AnExecutableThatCannotBeStartedIsAnErrorAndThisProcessGoesOn) {
  TempDir dir;
  const fs::path missing = dir.path() / "no-such-program";
  auto started = start_detached(missing, {"no-such-program"});
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().message, "cannot start " + missing.string() + ": No such file or directory");
  auto not_executable = start_detached(dir.write("plain.txt", "text"), {"plain.txt"});
  EXPECT_FALSE(not_executable.ok());
}

TEST(OwnArgumentsTest, StartsWithThisProgram) {
  auto arguments = own_arguments();
  ASSERT_TRUE(arguments.ok()) << arguments.error().message;
  ASSERT_FALSE(arguments.value().empty());
  EXPECT_NE(arguments.value()[0].find("yarelo_process_tests"), std::string::npos) << arguments.value()[0];
}

}  // namespace
}  // namespace yarelo::services::process
