// The door's only source of time: the calendar clock, the door's own clock
// for the caller's time (steady when the calendar is stepped), local
// broken-down time, a monotonic millisecond scale and pauses (which first
// send what is queued for the caller and the sysop).  A fake clock that
// tests set, advance and step stands in for all of them; nothing else
// reads the time.
#include <time.h>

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

// A calendar that runs ahead of the steady clock by more than this between
// two readings was stepped forward.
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
    // it) holds the door's clock still; but across a step of the calendar
    // (it went back, or ran ahead of the steady clock) the steady time.
    int64_t moved = cal - door_clock.calendar_ns;
    int64_t steady_moved = steady - door_clock.steady_ns;
    if (moved < 0 || moved > steady_moved + STEP_TOLERANCE_NS) {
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
