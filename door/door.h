// The door kit: the control table, output to the caller and the sysop's
// screen, key input with its watchdog and the sysop's keys, the caller's
// link, the status line, the sysop chat and the error log.  Everything the
// game prints or reads goes through these operations.
#pragma once

#include <cstddef>
#include <cstdint>

/* control.cpp: the door control table and its shared state */

enum DoorCtlSlot : uint8_t {
  CTL_COM_PORT = 1,
  CTL_CHAT_ACTIVE = 2,
  CTL_CHAT_REQUESTED = 3,
  CTL_CHAT_HELD = 4,
  CTL_SYSOP_KEYS = 5,
  CTL_RETURN_ON_SYSOP_KEY = 6,
  CTL_ANSI = 7,
  CTL_LAST_KEY_LOCAL = 8,
  CTL_BBS_TYPE = 9,
  CTL_EVENT_KNOWN = 10,
  CTL_IDLE_LIMIT = 11,
  CTL_EXIT_IDLE = 15,
  CTL_EXIT_TIME_UP = 16,
  CTL_EXIT_EVENT = 17,
  CTL_EXIT_CARRIER = 18,
  CTL_REMOTE_INPUT = 20,
  CTL_REMOTE_OUTPUT = 21,
  CTL_LOCAL_INPUT = 22,
  CTL_LOCAL_OUTPUT = 23,
  CTL_BRIGHT = 82,
  CTL_CARRIER_LATCH = 83,
  CTL_TIME_LATCH = 84,
  CTL_CLOCK_HOUR = 85,
  CTL_CLOCK_MINUTE = 86,
};

enum { DOOR_CTL_SLOTS = 87 };
constexpr int16_t DOOR_CTL_QUERY = 250;

extern int16_t DoorControl[DOOR_CTL_SLOTS];
extern int32_t time_end;
extern int32_t event_time;
// Seconds added to time_end (taken when negative) since the drop file set
// it: wagers, wins, the sysop's time keys and the cut to an event.
extern int32_t time_adjusted;
extern uint16_t idle_exit_started;

int16_t door_ctl(int16_t value, uint8_t slot);
// Puts the table and the kit's state back as at program start (tests).
void door_reset();

/* output.cpp: output to the caller and the local screen */

extern char center_buffer[200];

void door_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void door_gotoxy(int x, int y);
void door_clreol();
void door_cls();
void door_color(int code);
char* center_text(int width, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Sends what is queued for the caller and redraws the sysop's screen now,
// before slow work that does not wait for a key.
void door_flush();
// Inside an escape operation, puts the local switch back as it was before
// the sequence (for an exit that starts in the middle of one).
void restore_local_output();

/* fossil.cpp: the caller's link */

uint16_t fossil_call(uint16_t ax);
// Opens the caller's line; a line that cannot be opened ends the door
// through log_error.  The time spent waiting for the caller to connect
// (--listen, bounded by the caller's time) is not the caller's: time_end
// moves on by it.
void fossil_init(const char* log_path);
void fossil_deinit();
void check_carrier();
// Driver calls made, by function number (0..15), since door_reset.
extern uint32_t fossil_call_count[16];
// Clears the call counts and the last open failure (door_reset calls it).
void fossil_reset();

/* keys.cpp: key input, the watchdog and the sysop keys */

enum GetlineMode : uint8_t {
  GETLINE_PRINTABLE = 0,
  GETLINE_LETTERS = 1,
  GETLINE_DIGITS = 2,
  GETLINE_ANY = 3,
};

uint8_t door_getkey(uint8_t* key);
char* door_getline(int color, int max_len, char* buffer, uint8_t mode);
void check_time_limits();
void adjust_time_left(int32_t seconds);
// a + b held within the 32-bit range instead of wrapping round (times and
// the record's profit totals alike).
int32_t add_clamped(int32_t a, int32_t b);
int16_t minutes_left();
int16_t minutes_to_event();

/* status.cpp: the sysop's title row and status line */

extern char status_text[40];
extern int status_fg;
extern int status_bg;

void status_init(const char* text, const char* title, int fg, int bg);
void status_update();
void screen_reset();
// The end of a run whose reason had no time on screen: the local screen
// stays as it stands (the message on the prompt row, the minutes on the
// status line), moved up one row so the sysop's shell writes below it.
void screen_keep();

/* chat.cpp: the sysop chat */

void sysop_chat();

/* errlog.cpp: the error log */

enum LogKind { LOG_FATAL = 1, LOG_NO_DRIVER = 2 };

[[noreturn]] void log_error(int kind, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Appends one line for the sysop to the log and goes on (a log that cannot
// be opened loses the line).
void log_note(const char* name, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// For a program built on the door's code that is not the door (the records
// tool): with a hook set, log_error hands it the formatted message instead
// of writing the log, and the hook ends the process its own way (should it
// return, the log is written as usual).  Null, the default, puts the log
// back.
void log_error_set_hook(void (*hook)(const char* message));
// Work every fatal ending does before it logs (the BBS interface hands the
// caller's minutes back through it once the exit record is read): returns
// 0, or 1 with a line for the log in note.  It runs at most once, however
// the fatal path is entered again from inside it.  Null: none.
void log_set_fatal_hook(int (*hook)(char* note, size_t len));
// In a helper whose door has gone, what its fatal ending lost: the hook
// appends its own lines to the log named after the reason's line.  Null,
// the default: one line that a session could not be saved.
void log_set_helper_loss_hook(void (*hook)(const char* name));
