#include "services/log/glib_log_writer.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "services/log/start_logging.h"
#include "support/logger.h"
#include "test_support.h"

namespace yarelo::services::log {
namespace {

using testing::read_file;
using testing::RecordingLogger;
using testing::TempDir;

struct LevelCase {
  GLogLevelFlags glib;
  LogLevel level;
  friend void PrintTo(const LevelCase& c, std::ostream* os) { *os << "GLib level " << c.glib; }
};

class GlibLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(GlibLevelTest, MapsGlibLevels) {
  EXPECT_EQ(level_of_glib(GetParam().glib), GetParam().level);
}

INSTANTIATE_TEST_SUITE_P(Levels, GlibLevelTest,
                         ::testing::Values(LevelCase{G_LOG_LEVEL_ERROR, LogLevel::Error},
                                           LevelCase{G_LOG_LEVEL_CRITICAL, LogLevel::Error},
                                           LevelCase{G_LOG_LEVEL_WARNING, LogLevel::Warn},
                                           LevelCase{G_LOG_LEVEL_MESSAGE, LogLevel::Info},
                                           LevelCase{G_LOG_LEVEL_INFO, LogLevel::Info},
                                           LevelCase{G_LOG_LEVEL_DEBUG, LogLevel::Debug},
                                           LevelCase{GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_FLAG_FATAL),
                                                     LogLevel::Warn}));

class GlibLogWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_unsetenv("G_MESSAGES_DEBUG");
    install_process_logger(recorder);
    route_glib_records_to_process_log();
    route_glib_records_to_process_log();  // a second call is harmless
  }
  void TearDown() override { install_process_logger(nullptr); }
  std::shared_ptr<RecordingLogger> recorder = std::make_shared<RecordingLogger>();
};

TEST_F(GlibLogWriterTest, StructuredAndClassicRecordsArriveWithTheirDomainAsTarget) {
  g_log_structured("Gtk", G_LOG_LEVEL_WARNING, "MESSAGE", "size %d", 42);
  g_log("WebKit", G_LOG_LEVEL_CRITICAL, "assertion '%s' failed", "ok");
  g_log("GLib-GIO", G_LOG_LEVEL_MESSAGE, "message");
  g_log("Gdk", G_LOG_LEVEL_INFO, "info");
  g_log(nullptr, G_LOG_LEVEL_WARNING, "no domain");
  ASSERT_EQ(recorder->records.size(), 5u);
  EXPECT_EQ(recorder->records[0].target, "Gtk");
  EXPECT_EQ(recorder->records[0].level, LogLevel::Warn);
  EXPECT_EQ(recorder->records[0].message, "size 42");
  EXPECT_EQ(recorder->records[1].target, "WebKit");
  EXPECT_EQ(recorder->records[1].level, LogLevel::Error);
  EXPECT_EQ(recorder->records[1].message, "assertion 'ok' failed");
  EXPECT_EQ(recorder->records[2].level, LogLevel::Info);
  EXPECT_EQ(recorder->records[3].target, "Gdk");
  EXPECT_EQ(recorder->records[3].level, LogLevel::Info);
  EXPECT_EQ(recorder->records[4].target, "glib");
}

TEST_F(GlibLogWriterTest, DebugRecordsPassAlthoughNoDomainIsInGMessagesDebug) {
  g_log("Gtk", G_LOG_LEVEL_DEBUG, "debug %s", "record");
  ASSERT_EQ(recorder->records.size(), 1u);
  EXPECT_EQ(recorder->records[0].level, LogLevel::Debug);
  EXPECT_EQ(recorder->records[0].message, "debug record");
}

TEST_F(GlibLogWriterTest, AMessageFieldWithAnExplicitLengthIsTakenToThatLength) {
  const GLogField fields[] = {{"GLIB_DOMAIN", "Gsk", -1}, {"MESSAGE", "abcdef", 3}};
  g_log_structured_array(G_LOG_LEVEL_WARNING, fields, G_N_ELEMENTS(fields));
  ASSERT_EQ(recorder->records.size(), 1u);
  EXPECT_EQ(recorder->records[0].target, "Gsk");
  EXPECT_EQ(recorder->records[0].message, "abc");
}

TEST_F(GlibLogWriterTest, WithoutALoggerGlibsOwnWriterTakesTheRecord) {
  install_process_logger(nullptr);
  ::testing::internal::CaptureStderr();
  g_log("Gtk", G_LOG_LEVEL_WARNING, "to standard error");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("to standard error"), std::string::npos) << err;
  EXPECT_TRUE(recorder->records.empty());
}

TEST(LoggingServiceTest, StartInstallsTheHostLogAndRoutesGlibRecordsIntoItsFile) {
  TempDir dir;
  auto started = start_logging({dir.path() / "logs", "Yarelo TV Player.log"});
  ASSERT_TRUE(started.ok()) << started.error().message;
  EXPECT_EQ(process_logger(), started.value());
  log_info("yarelo::test", "from the facade");
  g_log("Gtk", G_LOG_LEVEL_WARNING, "from GTK");
  install_process_logger(nullptr);
  const std::string text = read_file(dir.path() / "logs" / "Yarelo TV Player.log");
  EXPECT_NE(text.find("][yarelo::test][INFO] from the facade\n"), std::string::npos) << text;
  EXPECT_NE(text.find("][Gtk][WARN] from GTK\n"), std::string::npos) << text;
}

TEST(LoggingServiceTest, AFolderThatCannotBeMadeFailsTheStartAndInstallsNothing) {
  TempDir dir;
  dir.write("blocker", "");
  auto started = start_logging({dir.path() / "blocker" / "logs", "Yarelo TV Player.log"});
  EXPECT_FALSE(started.ok());
  EXPECT_EQ(process_logger(), nullptr);
}

}  // namespace
}  // namespace yarelo::services::log
