// Output to the caller and the sysop's screen: formatted text byte by byte
// through the caller's link and the local console, the cursor, clear and
// colour operations as ANSI sequences for the caller and console calls for
// the sysop, and centred text.  The link itself lives in fossil.cpp.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "door/door.h"
#include "platform/platform.h"

char center_buffer[200];

// Local foreground for SGR 30..37 (dark forms; bright adds 8) and local
// background for SGR 40..47, in PC text-screen colour numbers.
static const uint8_t local_fg_of_sgr[8] = {0, 4, 2, 6, 1, 5, 3, 7};
static const uint8_t local_bg_of_sgr[8] = {0, 4, 2, 6, 1, 5, 3, 7};

static void send_text(const char* text) {
  for (size_t i = 0; text[i] != '\0'; i++) {
    uint8_t byte = static_cast<uint8_t>(text[i]);
    if (DoorControl[CTL_REMOTE_OUTPUT]) fossil_call(0x0100 | byte);
    if (DoorControl[CTL_LOCAL_OUTPUT]) console_putc(byte);
    check_carrier();
  }
}

void door_printf(const char* format, ...) {
  char text[200];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);  // cuts to 199 bytes
  va_end(args);
  send_text(text);
}

// The local switch as it was before the escape sequence now being sent
// turned it off; -1 outside the escape operations.
static int16_t local_before_escape = -1;

// Sends an escape sequence to the caller only; returns the local switch
// as it was, for the matching console action and the restore.
static int16_t send_escape(const char* sequence) {
  int16_t local = DoorControl[CTL_LOCAL_OUTPUT];
  DoorControl[CTL_LOCAL_OUTPUT] = 0;
  local_before_escape = local;
  if (DoorControl[CTL_REMOTE_OUTPUT]) door_printf("%s", sequence);
  local_before_escape = -1;
  return local;
}

void restore_local_output() {
  if (local_before_escape < 0) return;
  DoorControl[CTL_LOCAL_OUTPUT] = local_before_escape;
  local_before_escape = -1;
}

void door_gotoxy(int x, int y) {
  if (!DoorControl[CTL_ANSI]) return;
  char sequence[40];
  snprintf(sequence, sizeof(sequence), "\x1b[%d;%dH", y, x);
  int16_t local = send_escape(sequence);
  if (local) console_gotoxy(x, y);
  DoorControl[CTL_LOCAL_OUTPUT] = local;
}

void door_clreol() {
  if (!DoorControl[CTL_ANSI]) return;
  int16_t local = send_escape("\x1b[K");
  if (local) console_clear_eol();
  DoorControl[CTL_LOCAL_OUTPUT] = local;
}

void door_cls() {
  int16_t local = send_escape(DoorControl[CTL_ANSI] ? "\x1b[H\x1b[J" : "\f");
  if (local) console_clear_window();
  DoorControl[CTL_LOCAL_OUTPUT] = local;
}

void door_color(int code) {
  if (!DoorControl[CTL_ANSI]) return;
  bool valid = code == 0 || code == 1 || (code >= 30 && code <= 37) ||
               (code >= 40 && code <= 47);
  if (!valid) return;
  char sequence[16];
  snprintf(sequence, sizeof(sequence), "\x1b[%dm", code);
  int16_t local = send_escape(sequence);
  if (local) {
    if (code == 0) {
      DoorControl[CTL_BRIGHT] = 0;
    } else if (code == 1) {
      DoorControl[CTL_BRIGHT] = 1;
    } else if (code <= 37) {
      int bright = DoorControl[CTL_BRIGHT] ? 8 : 0;
      console_set_fg(local_fg_of_sgr[code - 30] + bright);
    } else {
      console_set_bg(local_bg_of_sgr[code - 40]);
    }
  }
  DoorControl[CTL_LOCAL_OUTPUT] = local;
}

char* center_text(int width, const char* format, ...) {
  char text[200];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  int len = static_cast<int>(strlen(text));
  int pad = (width - len) / 2;  // truncates toward zero
  const int room = static_cast<int>(sizeof(center_buffer)) - 1;
  if (pad < 0) pad = 0;
  if (pad > room) pad = room;
  memset(center_buffer, ' ', static_cast<size_t>(pad));
  // Padding and text together are cut to the buffer, never past it.
  int keep = len < room - pad ? len : room - pad;
  memcpy(center_buffer + pad, text, static_cast<size_t>(keep));
  center_buffer[pad + keep] = '\0';
  return center_buffer;
}

void door_flush() {
  link_flush();
  console_present();
}
