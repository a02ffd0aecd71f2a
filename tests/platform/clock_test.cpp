// The next instant of a local clock reading across the changes of summer
// time: a reading the night skips, one it shows twice, the day's end and
// readings no clock shows; in Europe/Berlin, and on the fake clock (UTC).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <string>

#include "platform/platform.h"

namespace {

constexpr int64_t MINUTE = 60;
constexpr int64_t HOUR = 3600;
constexpr int64_t DAY = 86400;

// 01:30 in Berlin on an ordinary Sunday (2027-03-21 00:30 UTC), on the
// night that skips 02:00 to 03:00 (2027-03-28 00:30 UTC) and on the night
// that shows 02:00 to 03:00 twice (2027-10-30 23:30 UTC).
constexpr int64_t ORDINARY = 1805589000;
constexpr int64_t SHORT_NIGHT = 1806193800;
constexpr int64_t LONG_NIGHT = 1824939000;
// 23:50 in Berlin on 31 December 2027.
constexpr int64_t YEAR_END = 1830293400;

// The real clock's local time in a zone of the test's choosing, the
// process's own zone put back afterwards.
class InZone : public testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) old_tz_ = tz;
    clock_use_real();
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", old_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  bool had_tz_ = false;
  std::string old_tz_;
};

struct ReadingCase {
  const char* what;
  int64_t from;
  int hour, minute, second;
  int64_t expected;  // -1: no clock shows it
};

TEST_F(InZone, NextReadingAcrossTheChangesOfSummerTime) {
  zone("Europe/Berlin");
  const ReadingCase cases[] = {
      {"ordinary night, 120 minutes", ORDINARY, 3, 30, 0, ORDINARY + 2 * HOUR},
      {"short night, 60 minutes", SHORT_NIGHT, 3, 30, 0, SHORT_NIGHT + HOUR},
      {"long night, 180 minutes", LONG_NIGHT, 3, 30, 0, LONG_NIGHT + 3 * HOUR},
      {"skipped reading: the first instant after the skip", SHORT_NIGHT, 2, 30,
       0, SHORT_NIGHT + 30 * MINUTE},
      {"skipped from its first second", SHORT_NIGHT, 2, 0, 0,
       SHORT_NIGHT + 30 * MINUTE},
      {"skipped tonight, passed: tomorrow's", SHORT_NIGHT + HOUR, 2, 30, 0,
       SHORT_NIGHT + DAY},
      {"shown twice: the first showing", LONG_NIGHT, 2, 30, 0,
       LONG_NIGHT + HOUR},
      {"shown twice, first showing passed: tomorrow's",
       LONG_NIGHT + 105 * MINUTE, 2, 30, 0, LONG_NIGHT + DAY + 2 * HOUR},
      {"this very second", ORDINARY + 20, 1, 30, 20, ORDINARY + 20},
      {"a second ago: tomorrow's", ORDINARY + 21, 1, 30, 20,
       ORDINARY + 20 + DAY},
      {"past the year's end", YEAR_END, 0, 10, 0, YEAR_END + 20 * MINUTE},
      {"hour 24", ORDINARY, 24, 0, 0, -1},
      {"minute 60", ORDINARY, 12, 60, 0, -1},
      {"negative", ORDINARY, -1, 0, 0, -1},
  };
  for (const ReadingCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(clock_next_reading(c.from, c.hour, c.minute, c.second),
              c.expected);
  }
}

// The fake clock reads as UTC whatever the process's zone.
TEST_F(InZone, FakeClockReadsAsUtc) {
  zone("Europe/Berlin");
  const int64_t T0 = SHORT_NIGHT + 9;  // 00:30:09 UTC
  clock_use_fake(T0);
  EXPECT_EQ(clock_next_reading(T0, 2, 30, 9), T0 + 2 * HOUR);
  EXPECT_EQ(clock_next_reading(T0, 0, 29, 9), T0 - MINUTE + DAY);
  EXPECT_EQ(clock_next_reading(T0, 0, 30, 9), T0);
  clock_use_real();
}

}  // namespace
