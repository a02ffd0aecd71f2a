// The caller's link as the door sees it: the eight serial-driver functions
// mapped onto the platform's link and local keyboard, opening and release
// of the line, and the carrier supervision that starts the hang-up exit.
// How bytes travel (buffering, telnet, sockets) belongs to platform/.
#include <cstdio>
#include <cstring>

#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"

uint32_t fossil_call_count[16];

// The reason the last open of the line failed, for the sysop.
static char open_reason[256];

constexpr uint16_t FOSSIL_PRESENT = 0x1954;  // the driver's acknowledgement
constexpr uint16_t FOSSIL_NOTHING = 0xFFFF;  // nothing waiting / line gone
constexpr uint16_t FOSSIL_CARRIER = 0x0080;  // status bit: carrier present

uint16_t fossil_call(uint16_t ax) {
  uint8_t function = static_cast<uint8_t>(ax >> 8);
  uint8_t data = static_cast<uint8_t>(ax & 0xFF);
  if (function < 16) fossil_call_count[function]++;
  switch (function) {
    case 0x01:  // transmit with wait
      link_put(data);
      return 0;
    case 0x02: {  // receive with wait; all bits set once the line is gone
      int byte = link_get();
      return byte < 0 ? FOSSIL_NOTHING : static_cast<uint16_t>(byte);
    }
    case 0x03:  // status: bit 7 while the caller is on the line
      return link_carrier() ? FOSSIL_CARRIER : 0;
    case 0x04:  // initialise
      open_reason[0] = '\0';
      if (link_open(DoorControl[CTL_COM_PORT], open_reason,
                    sizeof(open_reason)) != 0) {
        return 0;
      }
      return FOSSIL_PRESENT;
    case 0x05:  // release
      link_close();
      return 0;
    case 0x0C:  // read-ahead: is a received byte waiting?
      return link_peek() ? 0 : FOSSIL_NOTHING;
    case 0x0D:  // local keyboard: is a key waiting?
      return kbd_peek() ? 0 : FOSSIL_NOTHING;
    case 0x0E:  // local keyboard read with wait
      return kbd_read();
    default:
      return FOSSIL_NOTHING;
  }
}

void fossil_init(const char* log_path) {
  // The caller's minutes start when the caller is on the line: a door that
  // waits for its caller (--listen) spends none of them, and waits no
  // longer than they last.
  int64_t wait_from = clock_door_now();
  link_set_listen_limit_ms(time_end > wait_from ? (time_end - wait_from) * 1000
                                                : 0);
  uint16_t answer = fossil_call(0x0400);
  time_end += static_cast<int32_t>(clock_door_now() - wait_from);
  if (answer != FOSSIL_PRESENT) {
    // BBSes throw the door's standard error away: the log line carries
    // what was tried and the system's reason as well.
    const char* reason = open_reason[0] ? open_reason : "no reason given";
    fprintf(stderr, "holddraw: the caller's line could not be opened: %s\n",
            reason);
    log_error(LOG_NO_DRIVER, log_path, "No Fossil Driver Installed. (%s)",
              reason);
  }
}

void fossil_deinit() {
  fossil_call(0x0500);
}

void check_carrier() {
  if (DoorControl[CTL_CARRIER_LATCH]) return;
  uint16_t status = fossil_call(0x0300);
  // Local use has no carrier to watch, but a hang-up signal (the BBS ending
  // the door, the sysop's terminal gone) still ends the door in order.
  int lost = DoorControl[CTL_COM_PORT] != 0
                 ? !(status & FOSSIL_CARRIER)
                 : !link_has_line() && line_hung_up();
  if (lost) {
    DoorControl[CTL_CARRIER_LATCH] = 1;
    DoorControl[CTL_EXIT_CARRIER] = 255;
    // A hang-up noticed inside an escape sequence must not leave the
    // sysop's screen switched off for the exit message.
    restore_local_output();
    // Inside the exit (a message waiting for its key) the exit goes on.
    if (!door_exit_begun()) door_exit();
  }
}

void fossil_reset() {
  memset(fossil_call_count, 0, sizeof(fossil_call_count));
  open_reason[0] = '\0';
}
