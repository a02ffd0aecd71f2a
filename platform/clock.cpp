// The door's only source of time: the calendar clock, the door's own clock
// for the caller's time (steady when the calendar is stepped), local
// broken-down time and the next instant of a local reading, a monotonic
// millisecond scale and pauses (which first send what is queued for the
// caller and the sysop).  A fake clock that tests set, advance and step
// stands in for all of them; nothing else reads the time.
#include <time.h>

#include <algorithm>

#include "platform/platform.h"

namespace {

int fake_on = 0;
int64_t fake_ms = 0;       // the fake monotonic scale, started at t * 1000
int64_t fake_step_ms = 0;  // how far the fake calendar was stepped off it

// Steps of the fake calendar due when the monotonic scale reaches at_ms.
struct FakeStep {
  int64_t at_ms;
  int64_t seconds;
};
FakeStep fake_steps[4];
int fake_step_count = 0;

void take_due_steps() {
  int kept = 0;
  for (int i = 0; i < fake_step_count; ++i) {
    if (fake_steps[i].at_ms <= fake_ms) {
      fake_step_ms += fake_steps[i].seconds * 1000;
    } else {
      fake_steps[kept++] = fake_steps[i];
    }
  }
  fake_step_count = kept;
}

// The door's clock: its reading, and the calendar and the steady clock at
// that reading, all in nanoseconds; unset until first read.
struct DoorClock {
  int set;
  int64_t door_ns;
  int64_t calendar_ns;
  int64_t steady_ns;
};
DoorClock door_clock;

// A calendar that moves more than this ahead of the steady clock, or
// behind it, between two readings was stepped.
constexpr int64_t STEP_TOLERANCE_NS = 1000000;

int64_t ns_of(clockid_t id) {
  struct timespec ts;
  clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t calendar_ns() {
  return fake_on ? (fake_ms + fake_step_ms) * 1000000 : ns_of(CLOCK_REALTIME);
}

// Steady time that also counts a suspended machine, as the calendar does.
int64_t steady_ns() {
  return fake_on ? fake_ms * 1000000 : ns_of(CLOCK_BOOTTIME);
}

}  // namespace

int64_t clock_now() {
  return calendar_ns() / 1000000000;
}

int64_t clock_door_now() {
  int64_t cal = calendar_ns();
  int64_t steady = steady_ns();
  if (!door_clock.set) {
    door_clock = {1, cal, cal, steady};
  } else {
    // The calendar's own pace, so that a frozen calendar (as tests have
    // it: the very same reading again) holds the door's clock still; but
    // across a step of the calendar, back or ahead and however small, the
    // steady time.  A step back shorter than the time since the last
    // reading still leaves the calendar behind the steady clock: it must
    // not hand the caller the minutes it took back.
    int64_t moved = cal - door_clock.calendar_ns;
    int64_t steady_moved = steady - door_clock.steady_ns;
    if (moved != 0 && (moved < steady_moved - STEP_TOLERANCE_NS ||
                       moved > steady_moved + STEP_TOLERANCE_NS)) {
      moved = steady_moved;
    }
    door_clock.door_ns += moved;
    door_clock.calendar_ns = cal;
    door_clock.steady_ns = steady;
  }
  return door_clock.door_ns / 1000000000;
}

void clock_local(int64_t t, struct tm* out) {
  time_t tt = static_cast<time_t>(t);
  // The fake clock is read as UTC, so tests do not depend on TZ.
  if (fake_on) {
    gmtime_r(&tt, out);
  } else {
    localtime_r(&tt, out);
  }
}

namespace {

// An instant of a local broken-down time read as summer time (dst 1), as
// standard time (0) or as the zone decides (-1); the fake clock's is UTC.
int64_t instant_of(const struct tm& reading, int dst) {
  struct tm t = reading;
  t.tm_isdst = dst;
  return fake_on ? static_cast<int64_t>(timegm(&t))
                 : static_cast<int64_t>(mktime(&t));
}

// A local reading as one number that orders readings as the clock shows
// them (not a count of seconds).
int64_t reading_order(const struct tm& t) {
  return ((((int64_t{t.tm_year} * 12 + t.tm_mon) * 31 + t.tm_mday) * 24 +
           t.tm_hour) *
              60 +
          t.tm_min) *
             60 +
         t.tm_sec;
}

int64_t order_at(int64_t t) {
  struct tm local;
  clock_local(t, &local);
  return reading_order(local);
}

// The first instant of a day's reading (a normalised date): the earliest
// instant the clock shows it; when the night skips it, the first instant
// after the skip.
int64_t first_instant_of(const struct tm& reading) {
  int64_t wanted = reading_order(reading);
  int64_t found = INT64_MAX;
  int64_t lo = INT64_MAX;
  int64_t hi = INT64_MIN;
  for (int dst : {-1, 0, 1}) {
    int64_t t = instant_of(reading, dst);
    if (order_at(t) == wanted) found = std::min(found, t);
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  }
  if (found != INT64_MAX) return found;
  // Skipped: read as standard time the instant falls after the skip, as
  // summer time before it; the skip ends at the first instant between the
  // two whose reading is past the wanted one.
  if (order_at(lo) > wanted || order_at(hi) <= wanted) return hi;
  while (hi - lo > 1) {
    int64_t mid = lo + (hi - lo) / 2;
    if (order_at(mid) > wanted) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return hi;
}

}  // namespace

int64_t clock_next_reading(int64_t from, int hour, int minute, int second) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59)
    return -1;
  struct tm today;
  clock_local(from, &today);
  for (int day = 0; day < 3; ++day) {
    // The date of the day, normalised past a month's or a year's end.
    struct tm date {};
    date.tm_year = today.tm_year;
    date.tm_mon = today.tm_mon;
    date.tm_mday = today.tm_mday + day;
    date.tm_hour = 12;
    time_t noon = timegm(&date);
    gmtime_r(&noon, &date);
    date.tm_hour = hour;
    date.tm_min = minute;
    date.tm_sec = second;
    int64_t t = first_instant_of(date);
    if (t >= from) return t;
  }
  return -1;
}

int64_t clock_monotonic_ms() {
  if (fake_on) return fake_ms;
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void clock_sleep_ms(int ms) {
  // What the door has written shows before it pauses.
  link_flush();
  console_present();
  if (ms <= 0) return;
  if (fake_on) {
    fake_ms += ms;
    take_due_steps();
    return;
  }
  struct timespec left;
  left.tv_sec = ms / 1000;
  left.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  // A signal (a hang-up) cuts the pause short; the door checks the line
  // right after every pause anyway.
  nanosleep(&left, &left);
}

void clock_use_fake(int64_t t) {
  fake_on = 1;
  fake_ms = t * 1000;
  fake_step_ms = 0;
  fake_step_count = 0;
  door_clock.set = 0;
}

void clock_use_real() {
  fake_on = 0;
  door_clock.set = 0;
}

void clock_step_calendar(int64_t seconds) {
  if (fake_on) fake_step_ms += seconds * 1000;
}

void clock_step_calendar_at(int64_t at_ms, int64_t seconds) {
  if (!fake_on || fake_step_count == 4) return;
  fake_steps[fake_step_count++] = {at_ms, seconds};
  take_due_steps();
}

void clock_advance_ms(int64_t ms) {
  if (fake_on && ms > 0) fake_ms += ms;
  take_due_steps();
}

int clock_is_fake() {
  return fake_on;
}
