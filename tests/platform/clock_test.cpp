// The next instant of a local clock reading across the changes of summer
// time: a reading the night skips, one it shows twice, the day's end and
// readings no clock shows; in Europe/Berlin, and on the fake clock (UTC).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <string>

#include "platform/platform.h"

namespace {

// Seconds of a UTC calendar time.
int64_t utc(int year, int month, int day, int hour, int minute, int second) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<int64_t>(timegm(&t));
}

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
  // 01:30 local on an ordinary Sunday, on the night that skips 02:00 to
  // 03:00 (28 March 2027) and on the night that shows 02:00 to 03:00
  // twice (31 October 2027).
  const int64_t ORDINARY = utc(2027, 3, 21, 0, 30, 0);
  const int64_t SKIP = utc(2027, 3, 28, 0, 30, 0);
  const int64_t REPEAT = utc(2027, 10, 30, 23, 30, 0);
  const ReadingCase cases[] = {
      {"ordinary night, 120 minutes", ORDINARY, 3, 30, 0,
       utc(2027, 3, 21, 2, 30, 0)},
      {"short night, 60 minutes", SKIP, 3, 30, 0, utc(2027, 3, 28, 1, 30, 0)},
      {"long night, 180 minutes", REPEAT, 3, 30, 0,
       utc(2027, 10, 31, 2, 30, 0)},
      {"skipped reading: the first instant after the skip", SKIP, 2, 30, 0,
       utc(2027, 3, 28, 1, 0, 0)},
      {"skipped from its first second", SKIP, 2, 0, 0,
       utc(2027, 3, 28, 1, 0, 0)},
      {"skipped tonight, passed: tomorrow's", utc(2027, 3, 28, 1, 30, 0), 2,
       30, 0, utc(2027, 3, 29, 0, 30, 0)},
      {"shown twice: the first showing", REPEAT, 2, 30, 0,
       utc(2027, 10, 31, 0, 30, 0)},
      {"shown twice, first showing passed: tomorrow's",
       utc(2027, 10, 31, 1, 15, 0), 2, 30, 0, utc(2027, 11, 1, 1, 30, 0)},
      {"this very second", utc(2027, 3, 21, 0, 30, 20), 1, 30, 20,
       utc(2027, 3, 21, 0, 30, 20)},
      {"a second ago: tomorrow's", utc(2027, 3, 21, 0, 30, 21), 1, 30, 20,
       utc(2027, 3, 22, 0, 30, 20)},
      {"past the year's end", utc(2027, 12, 31, 22, 50, 0), 0, 10, 0,
       utc(2027, 12, 31, 23, 10, 0)},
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
  const int64_t T0 = utc(2027, 3, 28, 0, 30, 9);
  clock_use_fake(T0);
  EXPECT_EQ(clock_next_reading(T0, 2, 30, 9), utc(2027, 3, 28, 2, 30, 9));
  EXPECT_EQ(clock_next_reading(T0, 0, 29, 9), utc(2027, 3, 29, 0, 29, 9));
  EXPECT_EQ(clock_next_reading(T0, 0, 30, 9), T0);
  clock_use_real();
}

}  // namespace
