#include "services/log/host_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scoped_env.h"
#include "support/user_folder.h"
#include "test_support.h"
#include "yarelo/package/config.h"

namespace yarelo::services::log {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::read_file;
using testing::TempDir;

const system_clock::time_point kWhen = sys_days{2026y / 12 / 14} + 7h + 15min + 9s;

// A stream in a temporary file that can be read back.
class CapturedStream {
 public:
  CapturedStream() : file_(std::tmpfile()) {}
  ~CapturedStream() { std::fclose(file_); }
  std::FILE* get() const { return file_; }
  std::string text() const {
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) out.append(buffer, n);
    std::fseek(file_, 0, SEEK_END);
    return out;
  }

 private:
  std::FILE* file_;
};

std::string line(std::string_view message) {
  return format_log_line(kWhen, "t", LogLevel::Info, message);
}

// A record whose line is exactly `size` bytes.
std::string message_for_line_of(std::size_t size) {
  return std::string(size - line("").size(), 'x');
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class HostLogTest : public ::testing::Test {
 protected:
  LogSettings settings() const { return {dir.path() / "logs", "Yarelo TV Player.log"}; }
  fs::path file() const { return dir.path() / "logs" / "Yarelo TV Player.log"; }
  LogEnvironment environment() const {
    return {[] { return kWhen; }, out.get(), err.get()};
  }

  std::unique_ptr<HostLog> start(LogSettings s) {
    auto log = HostLog::start(std::move(s), environment());
    EXPECT_TRUE(log.ok()) << (log.ok() ? "" : log.error().message);
    return log.ok() ? std::move(log).value() : nullptr;
  }
  std::unique_ptr<HostLog> start() { return start(settings()); }

  void prefill(std::size_t size) const { dir.write("logs/Yarelo TV Player.log", std::string(size, 'p')); }

  // Rotation keeps one file: nothing with a date in its name, nothing ending in ".bak".
  void expect_only_the_log_file() const {
    EXPECT_EQ(names_in(dir.path() / "logs"), std::set<std::string>{"Yarelo TV Player.log"});
  }

  TempDir dir;
  CapturedStream out, err;
};

TEST(LogSettingsTest, FileIsNamedAfterTheProductWithItsExtensionReplaced) {
  EXPECT_EQ(log_file_name("Yarelo TV Player"), "Yarelo TV Player.log");
  EXPECT_EQ(log_file_name("Yarelo.TV Player"), "Yarelo.log");
  EXPECT_EQ(log_file_name("a.b.c"), "a.b.log");
}

TEST(LogSettingsTest, LogsLiveInTheUserFolderWithTheDefaultLimit) {
  const LogSettings s = log_settings_in("/home/u/.local/share/com.quorvane.yarelotv");
  EXPECT_EQ(s.directory, fs::path("/home/u/.local/share/com.quorvane.yarelotv/logs"));
  EXPECT_EQ(s.file_name, "Yarelo TV Player.log");
  EXPECT_EQ(s.max_file_size, 40'000u);
  EXPECT_EQ(LOG_MAX_FILE_SIZE, 40'000u);
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// What an earlier run, or another program, left readable by every user is made private: the
// folder holds the page's key.
TEST(LogSettingsTest, TheProgramLogsPrivatelyIntoTheLogsFolderOfItsUserFolder) {
  TempDir dir;
  yarelo::testing::ScopedEnv data("XDG_DATA_HOME", dir.path().string());
  const fs::path folder = dir.path() / "com.quorvane.yarelotv";
  const fs::path file = dir.write("com.quorvane.yarelotv/logs/Yarelo TV Player.log", "old\n");
  for (const fs::path& path : {folder, folder / "logs", file}) ASSERT_EQ(::chmod(path.c_str(), 0755), 0);

  auto made = make_user_folder(package::kIdentifier);
  ASSERT_TRUE(made.ok()) << made.error().message;
  EXPECT_EQ(made.value(), folder);
  auto log = HostLog::start(log_settings_in(made.value()));
  ASSERT_TRUE(log.ok()) << log.error().message;
  EXPECT_EQ(log.value()->file_path(), file);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(folder / "logs"), 0700u);
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(read_file(file), "old\n");
}

TEST_F(HostLogTest, TheSameLineGoesToStandardOutputAndTheFile) {
  auto log = start();
  log->log(LogLevel::Warn, "yarelo::shell::window", "window created");
  log->log(LogLevel::Trace, "yarelo::bridge", "ação");
  const std::string expected =
      "[2026-12-14][07:15:09][yarelo::shell::window][WARN] window created\n"
      "[2026-12-14][07:15:09][yarelo::bridge][TRACE] ação\n";
  EXPECT_EQ(out.text(), expected);
  EXPECT_EQ(read_file(file()), expected);
  EXPECT_EQ(err.text(), "");
  EXPECT_EQ(log->file_path(), file());
}

TEST_F(HostLogTest, StartMakesTheFolderWithItsParents) {
  LogSettings s = settings();
  s.directory = dir.path() / "a" / "b" / "logs";
  auto log = start(s);
  log->log(LogLevel::Info, "t", "m");
  EXPECT_EQ(read_file(s.directory / s.file_name), line("m"));
}

struct StartCase {
  std::size_t existing;
  bool begun_again;
  friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.existing << " bytes"; }
};

class HostLogStartTest : public HostLogTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(HostLogStartTest, AFullFileIsBegunAgainBeforeTheFirstRecordAndASmallerOneKept) {
  prefill(GetParam().existing);
  auto log = start();
  const std::string kept = GetParam().begun_again ? "" : std::string(GetParam().existing, 'p');
  EXPECT_EQ(read_file(file()), kept);
  expect_only_the_log_file();
}

INSTANTIATE_TEST_SUITE_P(Sizes, HostLogStartTest,
                         ::testing::Values(StartCase{0, false}, StartCase{39'999, false},
                                           StartCase{40'000, true}, StartCase{40'001, true},
                                           StartCase{120'000, true}));

TEST_F(HostLogTest, ASmallerFileIsAppendedTo) {
  prefill(1'000);
  start()->log(LogLevel::Info, "t", "m");
  EXPECT_EQ(read_file(file()), std::string(1'000, 'p') + line("m"));
}

struct LimitCase {
  std::size_t existing;
  std::size_t line_size;
  bool begun_again;
  friend void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.existing << " bytes + a line of " << c.line_size;
  }
};

// The file's own rule, for lines of any length: the host log's lines are shorter than most here.
class LogFileLimitTest : public HostLogTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LogFileLimitTest, ALineThatWouldTakeTheFilePastTheLimitStartsANewFile) {
  const LimitCase& c = GetParam();
  prefill(c.existing);
  auto log = LogFile::open(file(), LOG_MAX_FILE_SIZE);
  ASSERT_TRUE(log.ok()) << log.error().message;
  const std::string text = std::string(c.line_size - 1, 'x') + "\n";
  ASSERT_TRUE(log.value().append(text).ok());
  const std::string kept = c.begun_again ? "" : std::string(c.existing, 'p');
  EXPECT_EQ(read_file(file()), kept + text);
  expect_only_the_log_file();
}

INSTANTIATE_TEST_SUITE_P(Edges, LogFileLimitTest,
                         ::testing::Values(
                             // Exactly at the limit is not past it.
                             LimitCase{39'950, 50, false}, LimitCase{39'960, 40, false},
                             // One byte more is.
                             LimitCase{39'960, 41, true}, LimitCase{39'961, 40, true},
                             LimitCase{39'999, 34, true}, LimitCase{1, 39'999, false},
                             LimitCase{1, 40'000, true}));

TEST_F(HostLogTest, AFileOfExactlyTheLimitIsKeptAndTheNextRecordBeginsItAgain) {
  prefill(39'960);
  auto log = start();
  const std::string filler = message_for_line_of(40);
  log->log(LogLevel::Info, "t", filler);
  ASSERT_EQ(fs::file_size(file()), 40'000u);
  EXPECT_EQ(read_file(file()), std::string(39'960, 'p') + line(filler));
  log->log(LogLevel::Info, "t", "");
  EXPECT_EQ(read_file(file()), line(""));
  expect_only_the_log_file();
}

TEST_F(HostLogTest, ALineLongerThanTheLimitIsWrittenWholeIntoAnEmptyFile) {
  auto log = LogFile::open(file(), LOG_MAX_FILE_SIZE);
  ASSERT_TRUE(log.ok()) << log.error().message;
  const std::string huge = std::string(50'000, 'h') + "\n";
  ASSERT_TRUE(log.value().append(huge).ok());
  EXPECT_EQ(read_file(file()), huge);
  ASSERT_TRUE(log.value().append("next\n").ok());
  EXPECT_EQ(read_file(file()), "next\n");
  expect_only_the_log_file();
}

// A record that comes whole from outside (a provider's 400,000-character icon path, the page's
// log command) is cut with a mark that says so, and the records before it stay.
TEST_F(HostLogTest, ARecordIsCutToItsBoundsAndLeavesTheRecordsBeforeIt) {
  auto log = start();
  log->log(LogLevel::Info, "t", "before");
  const std::string huge = "GET /" + std::string(400'000, 'a') + ".png";
  log->log(LogLevel::Info, std::string(1'000, 'T'), huge);
  const std::string cut_line = format_log_line(kWhen, std::string(128, 'T') + "…[1000 bytes, cut]",
                                               LogLevel::Info, huge.substr(0, 2048) + "…[400009 bytes, cut]");
  EXPECT_EQ(read_file(file()), line("before") + cut_line);
  EXPECT_EQ(out.text(), line("before") + cut_line);
}

// Each record stays one line, and no address in it shows who logged in where.
TEST_F(HostLogTest, ARecordShowsNoControlCharacterAndNoUserInformation) {
  auto log = start();
  log->log(LogLevel::Warn, "t",
           "refused a navigation to http://user:password@example.com:8080/a?b\n[forged]");
  log->log(LogLevel::Warn, "t", "https://a@b.c and ftp://x:y@z/ but not mailto:me@example.com or user@host");
  EXPECT_EQ(read_file(file()),
            format_log_line(kWhen, "t", LogLevel::Warn,
                            "refused a navigation to http://example.com:8080/a?b\\x0a[forged]") +
                format_log_line(kWhen, "t", LogLevel::Warn,
                                "https://b.c and ftp://z/ but not mailto:me@example.com or user@host"));
}

TEST_F(HostLogTest, ManyRotationsLeaveOneFileWithinTheLimit) {
  auto log = start();
  for (int i = 0; i < 5'000; ++i) log->log(LogLevel::Info, "t", "record " + std::to_string(i));
  EXPECT_LE(fs::file_size(file()), 40'000u);
  const std::string text = read_file(file());
  EXPECT_EQ(text.substr(text.size() - line("record 4999").size()), line("record 4999"));
  expect_only_the_log_file();
}

class HostLogStartFailureTest : public HostLogTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HostLogStartFailureTest, AFolderOrFileThatCannotBeMadeFailsTheStart) {
  dir.write("blocker", "a file, not a folder");
  fs::create_directories(dir.path() / "logs" / "Yarelo TV Player.log");  // a folder under the file's name
  const fs::path folder = dir.path() / GetParam();
  auto log = HostLog::start({folder, "Yarelo TV Player.log"}, environment());
  ASSERT_FALSE(log.ok());
  EXPECT_NE(log.error().message.find(folder.string()), std::string::npos) << log.error().message;
}

INSTANTIATE_TEST_SUITE_P(Blocked, HostLogStartFailureTest,
                         ::testing::Values("blocker", "blocker/logs", "logs"));

// The full device: opening it works and every write fails with "no space left".
TEST_F(HostLogTest, AFailedWriteIsReportedWithItsRecordAndTheNextRecordTriesAgain) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  auto log = start({"/dev", "full"});
  log->log(LogLevel::Error, "t", "first");
  log->log(LogLevel::Error, "t", "second");
  const std::string report = err.text();
  EXPECT_NE(report.find("/dev/full"), std::string::npos) << report;
  EXPECT_NE(report.find(format_log_line(kWhen, "t", LogLevel::Error, "first")), std::string::npos) << report;
  EXPECT_NE(report.find(format_log_line(kWhen, "t", LogLevel::Error, "second")), std::string::npos) << report;
  // The other output lost nothing.
  EXPECT_EQ(out.text(), format_log_line(kWhen, "t", LogLevel::Error, "first") +
                            format_log_line(kWhen, "t", LogLevel::Error, "second"));
}

TEST_F(HostLogTest, AFailedRotationIsReportedAndTheFileIsOpenedAgainByALaterRecord) {
  LogSettings s = settings();
  s.max_file_size = 100;
  auto log = start(s);
  const std::string message = message_for_line_of(60);
  log->log(LogLevel::Info, "t", message);
  // A folder now stands under the file's name: it can be neither deleted nor opened.
  fs::remove(file());
  fs::create_directory(file());
  log->log(LogLevel::Info, "t", "rotation fails");
  log->log(LogLevel::Info, "t", "reopening fails");
  const std::string report = err.text();
  EXPECT_NE(report.find(line("rotation fails")), std::string::npos) << report;
  EXPECT_NE(report.find(line("reopening fails")), std::string::npos) << report;
  fs::remove(file());
  log->log(LogLevel::Info, "t", "back");
  EXPECT_EQ(read_file(file()), line("back"));
  EXPECT_EQ(out.text(), line(message) + line("rotation fails") + line("reopening fails") + line("back"));
}

TEST_F(HostLogTest, AFailedWriteToStandardOutputIsReportedAndTheFileStillWritten) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  auto log = HostLog::start(settings(), {[] { return kWhen; }, full, err.get()});
  ASSERT_TRUE(log.ok());
  log.value()->log(LogLevel::Info, "t", "m");
  std::fclose(full);
  EXPECT_NE(err.text().find("standard output"), std::string::npos) << err.text();
  EXPECT_NE(err.text().find(line("m")), std::string::npos) << err.text();
  EXPECT_EQ(read_file(file()), line("m"));
}

TEST_F(HostLogTest, StandardOutputThatIsNotAttachedTakesTheLinesWithoutAnError) {
  // A stream whose descriptor is closed behaves like a program started without standard output. The
  // number is high so that the log file cannot be opened under it.
  const int fd = ::dup2(fileno(out.get()), 900);
  std::FILE* detached = ::fdopen(fd, "w");
  ASSERT_NE(detached, nullptr);
  ::close(fd);
  auto log = HostLog::start(settings(), {[] { return kWhen; }, detached, err.get()});
  ASSERT_TRUE(log.ok());
  log.value()->log(LogLevel::Info, "t", "m");
  log.value()->log(LogLevel::Info, "t", "n");
  std::fclose(detached);
  EXPECT_EQ(err.text(), "");
  EXPECT_EQ(read_file(file()), line("m") + line("n"));
}

// Every line whole, none lost, and each thread's lines in the order it wrote them.
void expect_whole_lines(const std::string& text, int threads, int records) {
  std::vector<int> next(threads, 0);
  std::istringstream in(text);
  std::string got;
  const std::string prefix = line("").substr(0, line("").size() - 1);
  while (std::getline(in, got)) {
    ASSERT_EQ(got.rfind(prefix, 0), 0u) << got;
    int thread = -1, record = -1;
    ASSERT_EQ(std::sscanf(got.c_str() + prefix.size(), "thread %d record %d", &thread, &record), 2) << got;
    ASSERT_TRUE(thread >= 0 && thread < threads) << got;
    ASSERT_EQ(got, prefix + "thread " + std::to_string(thread) + " record " + std::to_string(record));
    ASSERT_EQ(record, next[thread]) << got;
    ++next[thread];
  }
  for (int t = 0; t < threads; ++t) EXPECT_EQ(next[t], records) << "thread " << t;
}

void write_from_threads(HostLog& log, int threads, int records) {
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&log, t, records] {
      for (int r = 0; r < records; ++r)
        log.log(LogLevel::Info, "t", "thread " + std::to_string(t) + " record " + std::to_string(r));
    });
  }
  for (auto& thread : pool) thread.join();
}

TEST_F(HostLogTest, EightThreadsWritingTenThousandRecordsEachMixAndLoseNoLine) {
  LogSettings s = settings();
  s.max_file_size = 100'000'000;  // keep every line in the file too
  auto log = start(s);
  write_from_threads(*log, 8, 10'000);
  expect_whole_lines(out.text(), 8, 10'000);
  expect_whole_lines(read_file(file()), 8, 10'000);
  EXPECT_EQ(err.text(), "");
}

TEST_F(HostLogTest, ThreadsRotatingTheFileLeaveOnlyWholeLinesWithinTheLimit) {
  auto log = start();
  write_from_threads(*log, 8, 10'000);
  expect_whole_lines(out.text(), 8, 10'000);
  const std::string text = read_file(file());
  EXPECT_LE(text.size(), 40'000u);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const std::string prefix = line("").substr(0, line("").size() - 1);
  std::istringstream in(text);
  for (std::string got; std::getline(in, got);) ASSERT_EQ(got.rfind(prefix + "thread ", 0), 0u) << got;
  expect_only_the_log_file();
  EXPECT_EQ(err.text(), "");
}

}  // namespace
}  // namespace yarelo::services::log
