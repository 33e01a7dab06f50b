#include "services/log/log_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "scoped_env.h"

namespace yarelo::services::log {
namespace {

using namespace std::chrono;

constexpr sys_seconds at(year_month_day date, hours h, minutes m, seconds s) {
  return sys_days{date} + h + m + s;
}

struct LineCase {
  system_clock::time_point when;
  LogLevel level;
  std::string expected;
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.expected.substr(0, 22); }
};

class LogLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LogLineTest, FormatsDateTimeTargetLevelAndMessage) {
  const LineCase& c = GetParam();
  EXPECT_EQ(format_log_line(c.when, "yarelo::shell", c.level, "hello world"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LogLineTest,
    ::testing::Values(LineCase{at(2026y / 12 / 14, 7h, 15min, 9s), LogLevel::Info,
                               "[2026-12-14][07:15:09][yarelo::shell][INFO] hello world\n"},
                      // Leading zeros everywhere, and the fraction of the second dropped, not rounded.
                      LineCase{at(2026y / 1 / 5, 7h, 5min, 9s) + 999ms, LogLevel::Warn,
                               "[2026-01-05][07:05:09][yarelo::shell][WARN] hello world\n"},
                      LineCase{at(2026y / 1 / 5, 0h, 0min, 0s), LogLevel::Error,
                               "[2026-01-05][00:00:00][yarelo::shell][ERROR] hello world\n"},
                      LineCase{at(2026y / 12 / 31, 23h, 59min, 59s), LogLevel::Debug,
                               "[2026-12-31][23:59:59][yarelo::shell][DEBUG] hello world\n"},
                      LineCase{at(2026y / 2 / 28, 12h, 0min, 1s), LogLevel::Trace,
                               "[2026-02-28][12:00:01][yarelo::shell][TRACE] hello world\n"}));

TEST(LogLineLevelTest, LevelsAreWrittenWithoutFilling) {
  const auto when = at(2026y / 12 / 14, 7h, 15min, 9s);
  const std::string warn = format_log_line(when, "t", LogLevel::Warn, "m");
  const std::string error = format_log_line(when, "t", LogLevel::Error, "m");
  EXPECT_EQ(warn.size() + 1, error.size());
  EXPECT_NE(warn.find("[t][WARN] m\n"), std::string::npos);
}

TEST(LogLineLevelTest, EmptyTargetAndMessageKeepTheirBrackets) {
  EXPECT_EQ(format_log_line(at(2026y / 12 / 14, 7h, 15min, 9s), "", LogLevel::Info, ""),
            "[2026-12-14][07:15:09][][INFO] \n");
}

// Sets TZ for one test, restores it afterwards, and has the C library read it each time.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) : env_(std::in_place, "TZ", zone) { tzset(); }
  ~TimeZone() {
    env_.reset();
    tzset();
  }

 private:
  std::optional<testing::ScopedEnv> env_;
};

class LogLineTimeZoneTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LogLineTimeZoneTest, StampsReadInUtcWhateverTheSystemZone) {
  TimeZone zone(GetParam());
  // 23:05 UTC is already the next day east of Greenwich and still the same day west of it.
  EXPECT_EQ(format_log_line(at(2026y / 1 / 5, 23h, 5min, 9s), "t", LogLevel::Info, "m"),
            "[2026-01-05][23:05:09][t][INFO] m\n");
  EXPECT_EQ(format_log_line(at(2026y / 12 / 14, 7h, 5min, 9s), "t", LogLevel::Info, "m"),
            "[2026-12-14][07:05:09][t][INFO] m\n");
}

// POSIX zone strings, so that no time zone database is needed: 14 h east, 11 h west, 5:45 east.
INSTANTIATE_TEST_SUITE_P(Zones, LogLineTimeZoneTest,
                         ::testing::Values("EAST-14", "WEST+11", "NPT-5:45", "UTC0"));

}  // namespace
}  // namespace yarelo::services::log
