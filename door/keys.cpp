// Key input and its watchdog: door_getkey takes keys from the caller and
// the sysop's keyboard in turn while it supervises the carrier, the
// caller's time, the next BBS event and the caller's idle minutes, and
// serves the sysop's function keys; line input and the time arithmetic.
// The door's ending itself belongs to door_exit (bbs/).
#include <cstring>
#include <ctime>

#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"

enum : uint8_t {
  SCAN_ALT_K = 0x25,
  SCAN_ALT_C = 0x2E,
  SCAN_UP = 0x48,
  SCAN_DOWN = 0x50,
  SCAN_RIGHT = 0x4D,
  SCAN_LEFT = 0x4B,
};

// Whole minutes from now to instant: the caller's time on the door's
// clock, the event on the calendar.
static int16_t minutes_until(int32_t instant, int64_t now) {
  int64_t minutes = (static_cast<int64_t>(instant) - now) / 60;
  // Far-off or long-past instants saturate instead of wrapping around.
  if (minutes > INT16_MAX) return INT16_MAX;
  if (minutes < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(minutes);
}

int16_t minutes_left() {
  return minutes_until(time_end, clock_door_now());
}

int16_t minutes_to_event() {
  return minutes_until(event_time, clock_now());
}

int32_t add_clamped(int32_t a, int32_t b) {
  int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

// A caller's time pushed past its end stays at the end (where minutes_left
// saturates anyway) instead of wrapping round to a time long gone.
void adjust_time_left(int32_t seconds) {
  time_end = add_clamped(time_end, seconds);
  time_adjusted = add_clamped(time_adjusted, seconds);
  status_update();
}

void check_time_limits() {
  int64_t now = clock_now();
  struct tm local;
  clock_local(now, &local);
  if (!DoorControl[CTL_TIME_LATCH]) {
    if (clock_door_now() > time_end) {
      DoorControl[CTL_TIME_LATCH] = 1;
      DoorControl[CTL_EXIT_TIME_UP] = 255;
      door_exit();
    }
    if (DoorControl[CTL_EVENT_KNOWN] && now > event_time) {
      DoorControl[CTL_TIME_LATCH] = 1;
      DoorControl[CTL_EXIT_EVENT] = 255;
      door_exit();
    }
  }
  if (local.tm_hour != DoorControl[CTL_CLOCK_HOUR] ||
      local.tm_min != DoorControl[CTL_CLOCK_MINUTE]) {
    status_update();
    DoorControl[CTL_CLOCK_HOUR] = static_cast<int16_t>(local.tm_hour);
    DoorControl[CTL_CLOCK_MINUTE] = static_cast<int16_t>(local.tm_min);
  }
}

static void sysop_key(uint8_t scan) {
  switch (scan) {
    case SCAN_ALT_K:
      door_exit();
    case SCAN_ALT_C:
      if (DoorControl[CTL_CHAT_REQUESTED] == 0) {
        DoorControl[CTL_CHAT_REQUESTED] = 255;
        status_update();
      }
      return;
    case SCAN_UP:
    case SCAN_DOWN:
    case SCAN_RIGHT:
    case SCAN_LEFT:
      break;
    default:
      return;
  }
  if (!DoorControl[CTL_SYSOP_KEYS]) return;
  if (scan == SCAN_UP) adjust_time_left(60);
  if (scan == SCAN_DOWN) adjust_time_left(-60);
  if (scan == SCAN_RIGHT) adjust_time_left(600);
  if (scan == SCAN_LEFT) {
    adjust_time_left(-600);
    // Taking ten minutes never leaves fewer than five.
    if (minutes_left() < 5) {
      adjust_time_left(static_cast<int32_t>(clock_door_now() + 300 - time_end));
    }
  }
  status_update();
}

static int remote_ready() {
  return DoorControl[CTL_REMOTE_INPUT] && DoorControl[CTL_COM_PORT] != 0 &&
         fossil_call(0x0C00) != 0xFFFF;
}

static int local_ready() {
  return DoorControl[CTL_LOCAL_INPUT] && fossil_call(0x0D00) != 0xFFFF;
}

// How long the wait may sleep: up to the next change of the minute (the
// status clock's on the calendar, the idle count's on the door's clock) or
// the first second past the caller's time or the event, whichever comes
// first.  Whole seconds from a truncated clock never wake the loop early;
// the last second is slept in quarters, so the change is seen within a
// quarter of a second.
static int wait_timeout_ms() {
  int64_t now = clock_now();
  int64_t door_now = clock_door_now();
  struct tm local;
  clock_local(now, &local);
  int64_t seconds = 60 - local.tm_sec;
  if (60 - door_now % 60 < seconds) seconds = 60 - door_now % 60;
  if (!DoorControl[CTL_TIME_LATCH]) {
    int64_t to_end = static_cast<int64_t>(time_end) + 1 - door_now;
    if (to_end < seconds) seconds = to_end;
    if (DoorControl[CTL_EVENT_KNOWN]) {
      int64_t to_event = static_cast<int64_t>(event_time) + 1 - now;
      if (to_event < seconds) seconds = to_event;
    }
  }
  if (seconds <= 1) return 250;
  return static_cast<int>(seconds * 1000);
}

uint8_t door_getkey(uint8_t* key) {
  // Idle minutes are changes of the minute on the door's clock, which a
  // step of the calendar does not move.
  int64_t last_minute = clock_door_now() / 60;
  int idle_minutes = 0;
  int woke = 0;         // the last wait ended for input
  int empty_wakes = 0;  // wakes for input in a row that gave no key
  for (;;) {
    check_carrier();
    // Inside the exit a hang-up leaves no key to wait for: the exit goes
    // on with its work instead of starting again.
    if (DoorControl[CTL_CARRIER_LATCH] && door_exit_begun()) return *key = 0;
    check_time_limits();
    if (DoorControl[CTL_IDLE_LIMIT] > 0 && idle_exit_started == 0 &&
        DoorControl[CTL_COM_PORT] != 0) {
      int64_t minute = clock_door_now() / 60;
      if (minute != last_minute) {
        last_minute = minute;
        idle_minutes++;
      }
      if (idle_minutes > DoorControl[CTL_IDLE_LIMIT]) {
        DoorControl[CTL_EXIT_IDLE] = 255;
        idle_exit_started = 1;
        door_exit();
      }
    }

    int from_local;
    if (DoorControl[CTL_LAST_KEY_LOCAL] == 255) {
      from_local = remote_ready() ? 0 : (local_ready() ? 1 : -1);
    } else {
      from_local = local_ready() ? 1 : (remote_ready() ? 0 : -1);
    }

    if (from_local == 0) {
      uint16_t byte = fossil_call(0x0200);
      if (byte == 0xFFFF) continue;  // the line went: the carrier check acts
      DoorControl[CTL_LAST_KEY_LOCAL] = 0;
      *key = static_cast<uint8_t>(byte);
      return *key;
    }
    if (from_local == 1) {
      uint16_t code = fossil_call(0x0E00);
      DoorControl[CTL_LAST_KEY_LOCAL] = 255;
      *key = static_cast<uint8_t>(code & 0xFF);
      if (*key != 0) return *key;
      sysop_key(static_cast<uint8_t>(code >> 8));
      *key = 0;
      if (DoorControl[CTL_RETURN_ON_SYSOP_KEY]) return 0;
      continue;
    }

    // Nothing to take: sleep until input or the next thing to supervise.
    // Input that is ready but not taken (a source switched off) must not
    // turn the wait into a spin.
    if (woke && ++empty_wakes > 1) clock_sleep_ms(50);
    woke = wait_for_input(wait_timeout_ms());
    if (!woke) empty_wakes = 0;
  }
}

char* door_getline(int color, int max_len, char* buffer, uint8_t mode) {
  if (max_len < 0) max_len = 0;
  memset(buffer, 0, static_cast<size_t>(max_len));
  int i = 0;
  uint8_t key = 0;
  for (;;) {
    door_getkey(&key);
    if (key == 0) continue;
    if (key == 8) {
      if (i > 0) {
        buffer[--i] = '\0';
        door_printf("\b \b");
      }
      continue;
    }
    if (key == 13) break;
    if (i >= max_len) continue;
    bool accept = false;
    switch (mode) {
      case GETLINE_PRINTABLE:
        accept = key >= 32;
        break;
      case GETLINE_LETTERS:
        accept = (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') ||
                 key == ' ';
        break;
      case GETLINE_DIGITS:
        accept = key >= '0' && key <= '9';
        break;
      default:
        accept = true;
        break;
    }
    if (!accept) continue;
    buffer[i++] = static_cast<char>(key);
    door_printf("%c", key);
  }
  buffer[i] = '\0';
  door_color(color);
  door_printf("\n\r");
  return buffer;
}
