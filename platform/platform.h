// The machine under the door: the caller's link, the sysop's console and
// keyboard, the clock, shared file opening with DOS-like sharing levels and
// text mode, the command line and the end of the process.  Every Linux call
// the door makes lives behind this header; the rest of the program sees
// only these plain functions.  Test doubles (a scripted link, an in-memory
// console, a scripted keyboard and a settable clock) are part of the layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

/* cmdline.cpp: the door's command line */

enum LinkKind : uint8_t {
  LINK_AUTO = 0,  // chosen from the drop file: local for port 0, else stdio
  LINK_STDIO,     // caller on standard input and output
  LINK_SOCKET,    // inherited connected socket (--socket FD)
  LINK_CONNECT,   // connect to HOST:PORT (--connect)
  LINK_LISTEN,    // accept one connection on [HOST:]PORT (--listen)
  LINK_SERIAL,    // serial device (--serial DEVICE)
  LINK_SCRIPT,    // tests: scripted bytes in, captured bytes out
};

enum TelnetMode : uint8_t { TELNET_DEFAULT = 0, TELNET_ON, TELNET_OFF };
enum CallerCharset : uint8_t { CHARSET_CP437 = 0, CHARSET_UTF8 };

struct CommandLine {
  char config_path[256];  // empty when not given
  LinkKind link;
  int socket_fd;            // --socket
  char host[256];           // --connect / --listen host
  int port;                 // --connect / --listen port
  char serial_device[256];  // --serial
  TelnetMode telnet;
  char sysop_tty[256];       // --sysop-tty PATH, empty when not given
  uint8_t no_sysop_console;  // --no-sysop-console
  CallerCharset charset;     // --caller-charset
};

extern CommandLine command_line;

// Parses argv into command_line.  Returns 0 to run the door; otherwise
// the process must end with *exit_code (0 after --help or --version,
// 2 after a bad option, with the usage already on standard error).
int parse_command_line(int argc, char** argv, int* exit_code);
void print_usage(FILE* to);

/* clock.cpp: the only source of time */

// Seconds since 1 January 1970.
int64_t clock_now();
// Local broken-down time of t.
void clock_local(int64_t t, struct tm* out);
// Milliseconds on a monotonic scale (real or fake), for timeouts.
int64_t clock_monotonic_ms();
// Pauses; with the fake clock this only advances it.
void clock_sleep_ms(int ms);
// Tests: switch to a fake clock standing at t (UTC broken-down time) or
// back to the real one; advance the fake clock.
void clock_use_fake(int64_t t);
void clock_use_real();
void clock_advance_ms(int64_t ms);
int clock_is_fake();

/* link.cpp, link_*.cpp: the caller's line */

// Opens the link chosen by command_line (LINK_AUTO resolved with the
// port: 0 means local use, no line at all).  Returns 0, or 1 with the
// operating system's reason in reason[].
int link_open(int com_port, char* reason, size_t reason_len);
// Flushes and releases the line; a second call does nothing.
void link_close();
// Queues one byte for the caller (flushed when the buffer fills).
void link_put(uint8_t byte);
// Sends every queued byte now.
void link_flush();
// 1 when a received byte is waiting (reads what the line has, no wait).
int link_peek();
// Next byte from the caller; waits for one.  Returns -1 when the line is
// gone (carrier lost).
int link_get();
// 1 while the caller is on the line.  Reads a flag kept by the backend:
// no system call.
int link_carrier();
// Counters for tests and benchmarks.
uint64_t link_write_calls();
uint64_t link_bytes_sent();

/* keyboard.cpp: the sysop's local keyboard */

// 1 when a local key is waiting.
int kbd_peek();
// The next local key as a PC keyboard code (scan code high, char low);
// waits for one.
uint16_t kbd_read();

/* wait.cpp: the door's one blocking wait */

// Flushes the link and redraws the sysop's console, then sleeps until a
// byte from the caller, a local key, a hang-up or timeout_ms (-1: no
// timeout) has passed.  Returns 1 when input (or a hang-up) is ready.
int wait_for_input(int timeout_ms);

/* console.cpp: the sysop's screen as cells */

struct ConsoleCell {
  uint8_t ch;  // CP437 code
  uint8_t fg;  // 0..15
  uint8_t bg;  // 0..7
};

enum { CONSOLE_MAX_WIDTH = 256, CONSOLE_MAX_HEIGHT = 128 };

// (Re)creates an in-memory screen of width x height, cleared, full window,
// light grey on black, cursor at 1,1, scrolling on.
void console_init(int width, int height);
int console_width();
int console_height();
// Window in absolute screen coordinates, 1-based, inclusive.
void console_set_window(int left, int top, int right, int bottom);
void console_get_window(int* left, int* top, int* right, int* bottom);
// Cursor relative to the window, 1-based.
void console_gotoxy(int x, int y);
int console_wherex();
int console_wherey();
void console_set_fg(int fg);
void console_set_bg(int bg);
int console_fg();
int console_bg();
void console_set_scroll(int on);
// Clears the window in the current colours; cursor to 1,1.
void console_clear_window();
// Clears from the cursor to the window's right edge.
void console_clear_eol();
// Writes one byte at the cursor: CR, LF, BS and BEL act, others are drawn.
void console_putc(uint8_t byte);
// Absolute 1-based cell.
ConsoleCell console_cell(int x, int y);
// Text of an absolute row from column 1 to the screen width, CP437.
void console_row_text(int y, char* out, size_t out_len);
// Draws what changed on the sysop's terminal, if one is attached.
void console_present();
// Counts of BEL bytes written (tests).
int console_bell_count();

/* terminal.cpp: the sysop's real terminal as the console's backend */

// Attaches the console to a terminal (fd of a tty, or opens path when
// fd < 0).  Returns 0, or 1 with the reason; on success the console is
// resized to the terminal and the terminal is in raw mode.
int terminal_attach(int fd, const char* path, char* reason, size_t len);
// Restores the terminal; safe to call more than once and from exit paths.
void terminal_restore();
int terminal_attached();

/* cp437.cpp: the PC character set */

// UTF-8 text of a CP437 code (glyph form for 1..31 and 127), NUL-ended.
const char* cp437_utf8(uint8_t code);
// CP437 code of a Unicode code point, or -1 when it has none.
int cp437_from_unicode(uint32_t cp);

/* share.cpp: files shared with the BBS and other nodes */

enum ShareMode : uint8_t {
  SHARE_DENY_NONE = 0,  // readers: never lock anyone out
  SHARE_DENY_WRITE,     // binary writers: keep other writers out
  SHARE_DENY_ALL,       // text writers: keep everyone out
};

// Opens path with a C mode ("rb", "wb", "wt", "at", ...) under the sharing
// level.  A 't' in the mode gives DOS text mode (LF written as CR LF, CR LF
// read as LF).  Returns the stream or null; on null, *denied is 1 when the
// failure was a sharing conflict or EACCES/EPERM/EROFS.
FILE* share_open(const char* path, const char* mode, ShareMode share,
                 int* denied);

/* exit.cpp: the end of the process */

// Flushes the link, restores every terminal and ends the process.
[[noreturn]] void platform_exit(int code);
// Registers a function run by platform_exit before the process ends
// (tests use it to observe the exit without ending the test process).
void platform_set_exit_hook(void (*hook)(int code));

/* signals.cpp */

// Installs SIGHUP/SIGTERM (line gone), SIGPIPE ignored, and fatal-signal
// terminal restore.
void signals_install();

/* script.cpp: doubles for tests */

// Scripted link: bytes queued here are what the caller "types"; what the
// door sends is collected.  script_link_hangup() makes the carrier drop
// once the queued input is consumed.
void script_link_reset();
void script_link_input(const char* bytes, size_t len);
void script_link_hangup();
size_t script_link_output(char* out, size_t out_len);
void script_link_clear_output();
// Scripted local keyboard: PC keyboard codes.
void script_kbd_reset();
void script_kbd_push(uint16_t code);
