// The error log: every fatal error appends one time-stamped line to the
// log in DOS text mode and ends the door with exit code 5 (10 when the
// log cannot be opened); a note for the sysop appends a line and goes on.  The
// sysop sees the error on the local console, or on standard error without one
// (only a short line there when the caller is on standard input/output);
// the caller's line never carries it.  Once set, the fatal hook (the exit
// record's hand-back) runs first.
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "app/app.h"
#include "door/door.h"
#include "platform/platform.h"

// How long a log held by another node is waited for, and the pause
// between two attempts.
enum { LOG_RETRY_WINDOW_MS = 2000, LOG_RETRY_PAUSE_MS = 5 };

// Text for the sysop's eyes, outside the caller's output path; lines end
// as DOS text output ends them.
static void sysop_message(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

static void sysop_message(const char* format, ...) {
  char text[800];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (!terminal_attached()) {
    fputs(text, stderr);
    fflush(stderr);
    return;
  }
  for (int i = 0; text[i] != '\0'; i++) {
    if (text[i] == '\n') console_putc('\r');
    console_putc(static_cast<uint8_t>(text[i]));
  }
  console_present();
}

// With --stdio and no sysop's terminal, the door's standard error may reach
// the caller too (a BBS that translates the door's output sends it there):
// it then gets one short line without paths, and the whole message is the
// log's alone.
static int caller_reads_stderr() {
  return !terminal_attached() && command_line.link == LINK_STDIO;
}

static const char CALLER_FATAL_LINE[] =
    "HoldDraw: cannot start; the sysop's HOLDDRAW.LOG says why";
static const char CALLER_NO_LOG_LINE[] =
    "HoldDraw: cannot start; the sysop's HOLDDRAW.LOG cannot be written";

// Opens the log for one appended line.  Each node holds it only for the
// moment of writing its line, so a refusal means another node is writing
// at the same instant: try again for a short while before giving up.
static FILE* open_log(const char* name) {
  int64_t start = clock_monotonic_ms();
  for (;;) {
    int denied = 0;
    FILE* log = share_open(name, "at", SHARE_DENY_ALL, &denied, FILE_NODES);
    if (log != nullptr || !denied) return log;
    if (clock_monotonic_ms() - start >= LOG_RETRY_WINDOW_MS) return nullptr;
    clock_sleep_ms(LOG_RETRY_PAUSE_MS);
  }
}

static void (*error_hook)(const char* message) = nullptr;
static int (*fatal_hook)(char* note, size_t len) = nullptr;
static void (*helper_loss_hook)(const char* name) = nullptr;
static int fatal_started = 0;

void log_set_helper_loss_hook(void (*hook)(const char* name)) {
  helper_loss_hook = hook;
}

void log_set_fatal_hook(int (*hook)(char* note, size_t len)) {
  fatal_hook = hook;
  fatal_started = 0;
}

void log_error_set_hook(void (*hook)(const char* message)) {
  error_hook = hook;
}

// One time-stamped line.
static void write_log_line(FILE* log, const char* message) {
  struct tm local;
  clock_local(clock_now(), &local);
  fprintf(log, "%2.2d:%2.2d:%2.2d %2.2d-%2.2d-%4.4d    %s\n", local.tm_hour,
          local.tm_min, local.tm_sec, local.tm_mday, local.tm_mon + 1,
          local.tm_year + 1900, message);
}

// The line's text, formatted, with room for a whole configured path and
// the reason it could not be used.
enum { LOG_MESSAGE_LEN = 700 };
static void format_message(char* message, const char* format, va_list args) {
  vsnprintf(message, LOG_MESSAGE_LEN, format, args);
}

void log_note(const char* name, const char* format, ...) {
  char message[LOG_MESSAGE_LEN];
  va_list args;
  va_start(args, format);
  format_message(message, format, args);
  va_end(args);
  if (FILE* log = open_log(name)) {
    write_log_line(log, message);
    fclose(log);
  }
}

void log_error(int kind, const char* name, const char* format, ...) {
  char message[LOG_MESSAGE_LEN];
  va_list args;
  va_start(args, format);
  format_message(message, format, args);
  va_end(args);
  // A helper's errors are the door's to log and act on; one that outlives
  // its door (released at a hang-up or the end of the window, or its door
  // killed) tells the sysop itself.
  if (worker_is_helper()) {
    if (worker_released()) {
      if (FILE* log = open_log(name)) {
        write_log_line(log, message);
        if (helper_loss_hook == nullptr)
          write_log_line(log,
                         "A session could not be saved after its door had "
                         "ended.");
        fclose(log);
        if (helper_loss_hook != nullptr) helper_loss_hook(name);
      }
    }
    worker_end(5, message);
  }

  // A program with a hook of its own (the records tool) ends its own way,
  // before any log is touched.
  if (error_hook != nullptr) error_hook(message);

  // The caller's minutes go back to the BBS before anything else; a
  // failure inside that work that comes back here does not repeat it.
  char note[LOG_MESSAGE_LEN] = "";
  int note_failed = 0;
  if (fatal_hook != nullptr && !fatal_started) {
    fatal_started = 1;
    note_failed = fatal_hook(note, sizeof note);
  }

  FILE* log = open_log(name);
  if (log == nullptr) {
    screen_reset();
    if (caller_reads_stderr()) {
      sysop_message("%s\n", CALLER_NO_LOG_LINE);
    } else {
      sysop_message("ERROR opening the ERROR LOG %s\n", name);
      sysop_message("(%s)\n", share_failure_reason());
    }
    if (kind != LOG_NO_DRIVER) fossil_deinit();
    platform_exit(10);
  }

  if (kind == LOG_FATAL) {
    screen_reset();
    if (caller_reads_stderr()) {
      sysop_message("%s\n", CALLER_FATAL_LINE);
    } else {
      sysop_message("%s V%s Error :\n", id_product, id_version);
      sysop_message("%s\n", message);
      if (note_failed) sysop_message("%s\n", note);
    }
  }
  write_log_line(log, message);
  if (note_failed) write_log_line(log, note);
  fclose(log);

  if (kind == LOG_FATAL) fossil_deinit();
  platform_exit(5);
}
