// The door control table and the caller's clock: the numbered switches
// through which the program steers the door kit, and the instants at which
// the caller's time ends and the next BBS event falls.  The meaning of each
// slot is kept by the operations that read and write it.
#include <cstring>

#include "door/door.h"

int16_t DoorControl[DOOR_CTL_SLOTS];
int32_t time_end;
int32_t event_time;
int32_t time_adjusted;
uint16_t idle_exit_started;

// Every slot starts at 0 except CTL_BRIGHT, as door_reset leaves them.
[[maybe_unused]] static const bool bright_at_start =
    (DoorControl[CTL_BRIGHT] = 1, true);

static_assert(sizeof(DoorControl) == 87 * sizeof(int16_t),
              "the control table has 87 slots");
static_assert(CTL_CLOCK_MINUTE == DOOR_CTL_SLOTS - 1,
              "the clock minute is the last slot");

int16_t door_ctl(int16_t value, uint8_t slot) {
  // The caller keeps slot numbers within the table; a stray one is read
  // as 0 and not stored rather than touching memory past it.
  if (value == DOOR_CTL_QUERY) {
    return slot < DOOR_CTL_SLOTS ? DoorControl[slot] : 0;
  }
  if (slot < DOOR_CTL_SLOTS) DoorControl[slot] = value;
  return 50;
}

void door_reset() {
  memset(DoorControl, 0, sizeof(DoorControl));
  DoorControl[CTL_BRIGHT] = 1;
  time_end = 0;
  event_time = 0;
  time_adjusted = 0;
  idle_exit_started = 0;
  memset(center_buffer, 0, sizeof(center_buffer));
  memset(status_text, 0, sizeof(status_text));
  status_fg = 0;
  status_bg = 0;
  fossil_reset();
}
