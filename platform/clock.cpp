// The door's only source of time: the calendar clock, local broken-down
// time, a monotonic millisecond scale and pauses (which first send what is
// queued for the caller and the sysop).  A fake clock that tests set and
// advance stands in for all of them; nothing else reads the time.
#include <time.h>

#include "platform/platform.h"

namespace {

int fake_on = 0;
int64_t fake_ms = 0;  // fake calendar time in milliseconds since 1970

}  // namespace

int64_t clock_now() {
  if (fake_on) return fake_ms / 1000;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec);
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
}

void clock_use_real() {
  fake_on = 0;
}

void clock_advance_ms(int64_t ms) {
  if (fake_on && ms > 0) fake_ms += ms;
}

int clock_is_fake() {
  return fake_on;
}
