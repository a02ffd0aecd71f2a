// The machine under the door: the caller's link, the sysop's console and
// keyboard, the clock, shared file opening with DOS-like sharing levels and
// text mode, the command line and the end of the process.  Every Linux call
// the door makes lives behind this header; the rest of the program sees
// only these plain functions.  Test doubles (a scripted link, an in-memory
// console, a scripted keyboard and a settable clock) are part of the layer.
#pragma once

#include <csignal>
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
// --deal: left to the configuration, the clock-seeded generator, or the
// secure source.
enum DealChoice : uint8_t {
  DEAL_FROM_CONFIG = 0,
  DEAL_CHOICE_CLASSIC,
  DEAL_CHOICE_SECURE
};

struct CommandLine {
  char config_path[256];  // empty when not given
  LinkKind link;
  int socket_fd;            // --socket
  char host[256];           // --connect / --listen host
  int port;                 // --connect / --listen port
  char serial_device[256];  // --serial; empty with LINK_SERIAL: socket_fd
                            // is a serial line the BBS handed over
  TelnetMode telnet;
  char sysop_tty[256];       // --sysop-tty PATH, empty when not given
  uint8_t no_sysop_console;  // --no-sysop-console
  CallerCharset charset;     // --caller-charset
  char drop_file[256];       // --drop-file PATH, empty when not given
  char exit_file[256];       // --exit-file PATH or NONE
  char moduser_file[256];    // --moduser-file PATH
  DealChoice deal;           // --deal
  char wwiv_chain[256];      // --wwiv-chain PATH (WWIV's chain.txt)
};

extern CommandLine command_line;

// Parses argv into command_line.  Returns 0 to run the door; otherwise
// the process must end with *exit_code (0 after --help or --version,
// 2 after a bad option, with the usage already on standard error).
int parse_command_line(int argc, char** argv, int* exit_code);
void print_usage(FILE* to);
// Puts command_line back to its defaults (no config, LINK_AUTO, ...).
void command_line_reset();
// Whether telnet is spoken on a link of the given kind, after --telnet.
int command_line_telnet(LinkKind kind);

/* clock.cpp: the only source of time */

// Seconds since 1 January 1970 on the calendar: what shows a date or a
// time, and the BBS event.
int64_t clock_now();
// The door's clock for the caller's time (time left, idle minutes): the
// calendar at the first reading, then moving at the calendar's pace, but
// by the steady clock across a step of the calendar (back or ahead of the
// steady clock, however small), so that the sysop's date or NTP changes
// no caller's minutes.  A calendar that reads exactly as before (frozen,
// as under a test's fake time) holds it still.
int64_t clock_door_now();
// Local broken-down time of t.
void clock_local(int64_t t, struct tm* out);
// The first instant at or after `from` at which the local clock reads
// hour:minute:second.  A reading the night skips (the change to summer
// time) is the first instant after the skip; one the night shows twice
// counts at its first showing only.  -1 for a reading no clock shows.
int64_t clock_next_reading(int64_t from, int hour, int minute, int second);
// Milliseconds on a monotonic scale (real or fake), for timeouts.
int64_t clock_monotonic_ms();
// Pauses, after sending what is queued for the caller and drawing the
// sysop's screen; with the fake clock the pause only advances it.
void clock_sleep_ms(int ms);
// Tests: switch to a fake clock standing at t (UTC broken-down time) or
// back to the real one; advance the fake clock (calendar and monotonic
// scale together).
void clock_use_fake(int64_t t);
void clock_use_real();
void clock_advance_ms(int64_t ms);
int clock_is_fake();
// Tests: steps the fake calendar by seconds (either way) as the sysop's
// date would; the monotonic scale and the door's clock stay.
void clock_step_calendar(int64_t seconds);
// The same once the fake monotonic scale reaches at_ms (up to four steps
// wait at a time), for a step that falls while the door waits.
void clock_step_calendar_at(int64_t at_ms, int64_t seconds);

/* link.cpp, link_*.cpp: the caller's line */

// Opens the link chosen by command_line (LINK_AUTO resolved with the
// port: 0 means local use, no line at all).  Returns 0, or 1 with the
// operating system's reason in reason[].
int link_open(int com_port, char* reason, size_t reason_len);
// Flushes and releases the line; a second call does nothing.  Nothing is
// sent afterwards; the carrier still reads as it was.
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
// Tests: closes any line and puts the layer back as at program start
// (not yet opened, carrier assumed, counters 0).
void link_reset();
// 1 while a real caller line (not local use, not closed) is in use.
int link_has_line();
// For the wait: the descriptor to watch for caller input, or -1.
int link_input_fd();
// For the wait: reads what the line has after poll reported it readable
// (or hung up).  Returns 1 when a byte now waits or the carrier dropped.
int link_read_ready();
// For the wait: the monotonic time at which a lone ESC from the caller
// becomes a key, or -1.
int64_t link_deadline_ms();
// Marks the line gone and wakes the wait.  Async-signal-safe (the
// hang-up signal handlers call it, in local use too).
void link_hangup();
// At the door's end with the caller on standard input/output and that a
// pseudo-terminal (a BBS that runs the door under a pty and may stop
// reading it the moment the door's process ends): waits until the
// terminal has taken every byte (at most LINK_LINGER_DRAIN_MS; on Linux
// a pty's queue is empty at once, whether or not the host has read), then
// LINK_LINGER_MS more, the wait that lets a late host read the last screen.
// Nothing after a hang-up, and a hang-up cuts the wait short.  platform_exit
// calls it.
enum { LINK_LINGER_DRAIN_MS = 2000, LINK_LINGER_MS = 200 };
void link_linger();
// 1 once the line is gone (end of input, a reset, carrier lost, a line
// that stopped taking output) or a hang-up signal (SIGHUP, SIGTERM, SIGINT)
// has come, also in local use.  Reads what the line has, without waiting,
// so that a wait that takes no keys still sees an end of input.  Always 0
// in a save helper: the door watches the line.
int line_hung_up();
// For the wait: a descriptor that turns readable at a hang-up, or -1.
int link_wake_fd();
// The port a --listen link is bound to (0 until bound).
int link_listen_port();
// Size of the transmit buffer: output leaves in writes of up to this.
enum { LINK_TX_BUFFER = 16384 };
// A line that takes no byte for this long while output waits for it (the
// caller stopped reading) is a lost carrier.
enum { LINK_STALL_MS = 60000 };

/* link_open.cpp: opening the descriptor backends of the line */

struct LinkFds {
  int in_fd;
  int out_fd;
  uint8_t owns;     // the descriptors are closed at release
  uint8_t serial;   // a serial device: settings restored at release
  uint8_t raw_tty;  // standard input put in raw mode
  uint8_t offered;  // the telnet offer has gone out already (--listen)
};

// Opens the line of kind (LINK_STDIO, LINK_SOCKET, LINK_CONNECT,
// LINK_LISTEN, LINK_SERIAL) as command_line describes it.  Returns 0, or 1
// with the operating system's reason.  --listen takes the first connection
// that sends a byte (a telnet client's answer to the offer, which goes out
// at once, or a key) or stays open and silent for LISTEN_SETTLE_MS (a raw
// client waiting for its screen); one that closes before that is no caller
// (a port scan) and the door listens on, for at most the listen limit.
int link_open_fds(LinkKind kind, LinkFds* fds, char* reason, size_t len);
enum { LISTEN_SETTLE_MS = 2000 };
// How long the next --listen waits for its caller, in milliseconds;
// negative (the start) for no bound.  The door gives the caller's time.
void link_set_listen_limit_ms(int64_t ms);
void link_release_fds(LinkFds* fds);
// DCD of a serial line: 1 up, 0 down, -1 unknown (not a modem line).
int link_serial_dcd(int fd);
// The port the last --listen bound (0 before).
int link_bound_port();
// 1 when fd is an open descriptor of a socket (a handle a BBS names).
int link_handle_is_socket(int fd);

/* telnet.cpp: the telnet protocol on the caller's line, as pure functions */

struct TelnetDecoder {
  uint8_t state;    // where the decoder stands in a command
  uint8_t command;  // WILL/WONT/DO/DONT awaiting its option byte
};

// What the door offers when the line opens: WILL ECHO, WILL SUPPRESS-GO-
// AHEAD, WILL BINARY, DO BINARY.
extern const uint8_t telnet_offer[12];
void telnet_reset(TelnetDecoder* d);
// Decodes n received bytes: telnet commands and subnegotiations (up to
// their IAC SE, however long) are removed, IAC IAC gives 0xFF, CR LF and CR NUL
// give one CR.  Writes at most n data bytes to out and at most 3 * n reply
// bytes (refusals of options the door does not speak) to reply.  Returns the
// data count; *reply_len receives the reply count.
size_t telnet_decode(TelnetDecoder* d, const uint8_t* in, size_t n,
                     uint8_t* out, uint8_t* reply, size_t* reply_len);
// Encodes one byte for the line (0xFF doubled).  Returns 1 or 2.
size_t telnet_encode(uint8_t byte, uint8_t* out);

/* charset.cpp: the caller's character set, as pure functions */

struct Utf8Decoder {
  uint32_t cp;     // code point being built
  uint8_t needed;  // continuation bytes still expected
  uint8_t length;  // bytes of the sequence in all
};

// Encodes one CP437 byte for a UTF-8 caller: 128..255 and the card glyphs
// 1..6 as UTF-8, everything else unchanged.  Returns the byte count (1-3).
size_t charset_encode_utf8(uint8_t byte, uint8_t* out);
void utf8_reset(Utf8Decoder* d);
// Feeds one byte typed by a UTF-8 caller.  Returns the CP437 key (0..255)
// when a character is complete, or -1 (more bytes needed, or a character
// without a CP437 form, or a malformed sequence: all dropped).
int utf8_decode(Utf8Decoder* d, uint8_t byte);

/* keydecode.cpp: the sysop's terminal keys and the caller's, as pure
   functions */

// PC keyboard codes of the keys the door knows by their scan codes.
enum : uint16_t {
  KEY_ESC = 27,
  KEY_ALT_K = 0x2500,
  KEY_ALT_C = 0x2E00,
  KEY_UP = 0x4800,
  KEY_DOWN = 0x5000,
  KEY_RIGHT = 0x4D00,
  KEY_LEFT = 0x4B00,
};
// A lone ESC is the ESC key once this long has passed without a follower:
// on the sysop's terminal, and on the caller's line, where the bytes of
// one key may come apart on their way.
enum { KEY_ESC_TIMEOUT_MS = 50, KEY_CALLER_ESC_TIMEOUT_MS = 250 };

struct KeyDecoder {
  uint8_t seq[16];     // bytes of an escape sequence being read
  uint8_t len;         // bytes in seq
  uint8_t too_long;    // the sequence outgrew seq: dropped at its end
  uint8_t caller;      // the caller's keys (keydec_reset_caller)
  uint8_t utf8;        // bytes of 128 and above are UTF-8
  uint8_t after_cr;    // the caller's last byte was CR: an LF now is its pair
  int64_t esc_at_ms;   // when the sequence's ESC came
  Utf8Decoder utf8_d;  // a non-ASCII character being read
};

// The sysop's terminal: UTF-8, Alt with a letter, cursor and function keys
// as PC keyboard codes.
void keydec_reset(KeyDecoder* d);
// The caller's keys, after telnet: every cursor or function key sequence
// is dropped whole (no prompt takes one), ESC and a letter stay two keys,
// and the keys are bytes (CP437; utf8 nonzero: the caller types UTF-8).
// Enter is CR: an LF alone (as some clients send Enter) becomes CR, and the
// LF of a CR LF pair is dropped, so the pair stays one Enter.  DEL is
// Backspace on both.
void keydec_reset_caller(KeyDecoder* d, int utf8);
// Feeds one byte that arrived at now_ms.  Writes the finished keys (at
// most 3) to out and returns their count.
int keydec_feed(KeyDecoder* d, uint8_t byte, int64_t now_ms, uint16_t* out);
// Tells the decoder the time: a sequence begun more than the timeout ago
// is finished now (a lone ESC becomes the ESC key).  Returns the count.
int keydec_tick(KeyDecoder* d, int64_t now_ms, uint16_t* out);
// Time at which keydec_tick will finish a pending sequence, or -1.
int64_t keydec_deadline(const KeyDecoder* d);

/* keyboard.cpp: the sysop's local keyboard */

// 1 when a local key is waiting.
int kbd_peek();
// The next local key as a PC keyboard code (scan code high, char low);
// waits for one (0 when no keyboard can ever give one).
uint16_t kbd_read();
// For the wait: the descriptor of the local keyboard, or -1.
int kbd_input_fd();
// For the wait: reads what the keyboard has; 1 when a key now waits.
int kbd_read_ready();
// For the wait: the monotonic time at which a pending ESC becomes a key,
// or -1.
int64_t kbd_deadline_ms();
// The queue of decoded keys (the terminal and the script feed it).
void kbd_queue_push(uint16_t code);
// Empties the queue and forgets a half-read sequence.
void kbd_queue_clear();

/* wait.cpp: the door's one blocking wait */

// Flushes the link and redraws the sysop's console, then sleeps until a
// byte from the caller, a local key, a hang-up or timeout_ms (-1: no
// timeout) has passed.  Returns 1 when input (or a hang-up) is ready.
int wait_for_input(int timeout_ms);
// A pipe that a signal handler makes readable, so that a signal arriving
// just before the wait sleeps still wakes it.  Made for one process: a
// forked child makes its own rather than waking its parent's waits.
struct WakePipe {
  int fds[2];
  volatile sig_atomic_t owner;  // the process that made it; 0: none yet
};                              // starts as {{-1, -1}, 0}
// The end to poll, made by the first call in this process; -1 on failure.
int wake_pipe_fd(WakePipe* w);
// Makes it readable.  Async-signal-safe (errno kept).
void wake_pipe_poke(WakePipe* w);
// Reads it empty.
void wake_pipe_drain(WakePipe* w);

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
// Gives the screen a new size: the cells inside both sizes stay, the new
// ones are blank (light grey on black); the window and the cursor are
// pulled inside the new bounds.
void console_resize(int width, int height);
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
// Draws what changed on the sysop's terminal, if one is attached.  The
// terminal's size is read each time: when it has changed the screen takes
// the new size, hook(old_width, old_height) draws what depends on it, and
// the whole screen is drawn again; below 80 x 24 the terminal shows one
// line saying so, and nothing else until it is large enough again.
void console_present();
void console_set_resize_hook(void (*hook)(int old_width, int old_height));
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
// The attached terminal's descriptor (its keyboard), or -1.
int terminal_fd();
// Chooses and attaches the sysop's terminal for a run on com_port (0:
// local use): the controlling terminal in local use; otherwise the
// --sysop-tty terminal, or the controlling terminal when the caller is
// not on standard input/output.  --no-sysop-console turns it off; the
// test script (LINK_SCRIPT) gets one only when it is named.
// Returns 0 attached, 1 none wanted or none available, 2 the terminal is
// smaller than 80 x 24 (not attached; with a caller on the line, a line
// saying so has been written on it), 3 failed; reason[] says why.
int sysop_console_open(int com_port, char* reason, size_t len);
enum { SYSOP_MIN_WIDTH = 80, SYSOP_MIN_HEIGHT = 24 };
// SIGWINCH: the sysop's terminal changed its size.  Only wakes the door's
// wait, whose next drawing reads the new size.  Async-signal-safe.
void terminal_note_resize(int sig);
// For the wait: a descriptor that turns readable at a resize (made by the
// first call, before the signal is installed), or -1; and what the wait
// does when it has: the screen drawn at the new size.
int terminal_resize_fd();
void terminal_take_resize();
// Raw mode for a terminal the layer uses (the sysop's terminal, standard
// input under --stdio): saves its settings for tty_restore_all.  Returns
// 0, or 1 when fd is not a terminal.
int tty_make_raw(int fd);
// Puts back the settings of fd (tty_make_raw) and forgets them.
void tty_restore(int fd);
// Puts back every saved terminal setting.  Async-signal-safe.
void tty_restore_all();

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
  SHARE_UNLOCKED,       // readers of a file no writer ever denies reading
                        // (one replaced whole by a rename): take and test
                        // no lock, so no other program's lock keeps them out
};

// Whom a file is for, which sets the mode and group it is made with (never
// the umask) and what an existing one must allow.  A directory the group
// may write in is shared by the nodes of that group.
enum FileAudience : uint8_t {
  FILE_AS_FOUND = 0,  // the BBS's or the sysop's: used as it is; one made
                      // new is made as FILE_READERS
  FILE_NODES,         // the log, the bank files: made 0660 with the
                      // directory's group in a shared directory, else 0600;
                      // one that keeps a node of the group out is refused
                      // (this user's own is opened up to the group)
  FILE_NODES_ONLY,    // the lock, the record: as FILE_NODES, and this
                      // user's own is set to exactly that mode
  FILE_READERS,       // bulletins, the web page, which the BBS and a web
                      // server read: made 0664 in a shared directory,
                      // else 0644
};

// Opens path with a C mode ("rb", "wb", "wt", "at", "r+b", ...) under the
// sharing level.  A 't' in the mode gives DOS text mode (LF written as CR
// LF, CR LF read as LF).  Only a regular file opens: a FIFO, a device or a
// directory is refused without waiting on it.  The path is walked one
// part at a time: a symbolic link, in any part, is followed only when it
// belongs to this user or to root (one the sysop made); a link of anyone
// else is refused.  A file made new, and an existing one, are as audience
// says (a refusal for its mode is not a sharing conflict).  A file
// with no write permission bit gives no stream to a writer, even to root
// (the DOS read-only attribute).  Every descriptor is close-on-exec.
// Returns the stream or null; on null, *denied is 1 when the failure was a
// sharing conflict (errno EAGAIN) or a refused access (EACCES, EPERM,
// EROFS), and share_failure_reason() says why in words.
FILE* share_open(const char* path, const char* mode, ShareMode share,
                 int* denied, FileAudience audience = FILE_AS_FOUND);
// Why the last share_open, resolve_trusted_path or replacement_open
// failed, for the log: "no such file", "a FIFO, not a regular file", "in
// use by another program", "a link owned by another user (uid 1001)", ...
const char* share_failure_reason();
// Sets that reason: the text given, or errno's words when it is null
// (errno is kept).
void share_set_failure(const char* reason);
// A stream over an open descriptor, binary or DOS text by mode ("wb",
// "wt", "rb", "r+b"); the stream owns fd.  Null on failure (fd left open).
FILE* share_stream(int fd, const char* mode);
// Room for any path the door opens.
enum { SHARE_PATH_MAX = 1024 };
// The file path names after following the links of its last part that
// share_open would follow: out receives the real file's path (path itself
// when it is no link; the place a trusted dangling link points at when
// there is no file yet).  0, or 1 when a link is refused or the path does
// not fit (errno and share_failure_reason set).
int resolve_trusted_path(const char* path, char* out, size_t out_len);
// Where a path's file is, found by share_open's walk: its directory open
// (O_PATH, close-on-exec), its name there, and its path for messages, the
// trusted links of its last part followed.
struct SharePlace {
  int dir;  // -1 when none is open
  char name[256];
  char path[SHARE_PATH_MAX];   // the file as the links lead to it
  char shown[SHARE_PATH_MAX];  // its directory as walked
  uint32_t dir_uid, dir_gid, dir_mode;
  uint8_t exists;  // something is there under name (no link)
};
// Finds path's place; writes: the file will be written (root's rule below
// applies).  0 with place->dir to close, or 1 (errno, reason set).
int share_find_place(const char* path, int writes, SharePlace* place);
// The records tool run by root: every file written, by any of these
// functions, must lie in a directory root owns and no one else may write
// in, below directories that root owns and that no one else may write in
// or that are sticky (/tmp).  A link is followed only when root made it.
void share_trust_root_only(int on);
// Root's rule checked before any work: 1 with the reason when path's place
// breaks it (or, file_too, the file is not root's or others may write it),
// or a link on the way is refused; else 0 (a missing file or directory
// too: the work itself reports it).
int share_root_may_use(const char* path, int file_too);
// Opens a descriptor of path's regular file by share_open's walk, never
// through a link at its last part, never blocking on a FIFO, with flags
// (O_CREAT: made as audience says when missing), and settled as audience
// says.  The descriptor (close-on-exec), or -1 with the reason.
int share_open_fd(const char* path, int flags, FileAudience audience);
// The mode a file of audience gets in a directory of dir_mode.
unsigned share_made_mode(FileAudience audience, unsigned dir_mode);
// For code that opens path itself: 1 with the reason when share_open's
// walk would refuse the way to path's last part (another user's link in a
// directory part; writes, under share_trust_root_only: root's rule), else
// 0 (a missing directory too: the opening reports it).
int share_check_path(const char* path, int writes);
// 1 when the process runs as root.
int share_is_root();
// The name of the user who owns path, when that is not root.  0, or 1.
int share_owner_name(const char* path, char* out, size_t len);

/* lockwait.cpp: waiting for a lock another node holds */

enum LockWaitResult : uint8_t {
  LOCK_WAIT_TAKEN = 0,
  LOCK_WAIT_HUNG_UP,      // the caller is gone (carrier, end of input)
  LOCK_WAIT_TIMED_OUT,    // still held when the window passed
  LOCK_WAIT_UNAVAILABLE,  // the file system cannot lock (ENOLCK, ...)
  LOCK_WAIT_FAILED,       // any other refusal of the request
};
// After the caller has gone a wait goes on this long at most (counted from
// the first wait that saw it), so a node ending on a hang-up still records
// what it can and is gone within a second.
enum { LOCK_HANGUP_GRACE_MS = 500 };

// Takes a lock on byte at of fd (exclusive or shared) for as long as fd
// stays open.  When another open file holds a conflicting lock, blocks in
// the kernel (woken the moment it is released, in no polling order) for at
// most window_ms, looking at the caller's line every 50 ms.
LockWaitResult lock_wait(int fd, int exclusive, int64_t at, int window_ms);
// 1 once the caller has been gone for the grace, counted from the first
// call (of this or of a wait) that saw it; 0 while the line is up or the
// grace runs.
int hangup_grace_over();
// Forgets a hang-up seen by an earlier wait (tests).
void lock_wait_reset();
// Opens (creating when missing) a lock file read-write: never truncated,
// never through a symbolic link (its own name, or a directory on the way
// that another user made a link), close-on-exec, only a regular file, and
// a file of FILE_NODES_ONLY.  Returns the descriptor, or -1 with the
// reason in reason[].
int lock_file_open(const char* path, char* reason, size_t len);
// Whether an existing lock file is one lock_file_open could use, by its
// kind, its links and its mode (as FILE_NODES_ONLY settles it): 0 when it
// is or there is none yet, 1 with the reason.  Makes nothing.
int lock_file_check(const char* path, char* reason, size_t len);
void lock_file_close(int fd);

/* durable.cpp: files that must survive a crash */

// A file being replaced: its new contents are written under a name of its
// own in the same directory, then renamed over the old file in one step.
struct Replacement {
  FILE* stream;                 // where the new contents go
  int fd;                       // the stream's descriptor
  char target[SHARE_PATH_MAX];  // the file replaced (links followed)
  char temp[SHARE_PATH_MAX];    // the new file's name until it is renamed
  int dir;                      // the directory of both, as walked
  char target_name[256];        // their names in it
  char temp_name[256];
};

// Starts replacing target: a new file with a fresh name in target's
// directory ("<name>.<random>.tmp"), created with O_CREAT|O_EXCL|
// O_NOFOLLOW (so never through a link, never over another's file) and
// close-on-exec, in the directory share_open's walk finds, and marked
// live (temporary_mark_live) while it is open.  A file of the
// door (audience other than FILE_AS_FOUND) gets its class's mode and the
// directory's group; any other takes the permission bits and group of the
// file it replaces, never its set-id or sticky bits (a first one is made
// as FILE_READERS).  No mode depends on the umask.  mode is "wb" or "wt"
// (DOS text).  A link at target is followed as share_open follows it.  0,
// or 1 with nothing created (errno, share_failure_reason set).
int replacement_open(const char* target, const char* mode, Replacement* r,
                     FileAudience audience = FILE_AS_FOUND);
// When a replacement's data and its directory's entry reach the disk.
enum FlushWhen : uint8_t {
  FLUSH_NOW = 0,  // both before replacement_commit returns
  FLUSH_RECORD,   // the data before the rename (a crash never finds the
                  // file empty or torn), the entry by durable_flush_pending
  FLUSH_DERIVED,  // renamed at once, both by durable_flush_pending: a file
                  // rewritten from a record every time
};
// Puts a replacement in place: flushes its data to the disk (as when
// says), renames it over the target and flushes the directory.  bad is
// nonzero when writing it already failed.  0, or 1 with the new file
// removed and the target untouched (errno, share_failure_reason set).
int replacement_commit(Replacement* r, int bad, FlushWhen when);
// The same for a file that must not replace anything: linked in under
// target's name, which fails with EEXIST (the new file removed) when a
// file or a link has taken the name since replacement_open; flushed as
// FLUSH_NOW.
int replacement_commit_new(Replacement* r, int bad);
// Writes bytes over the start of the file f is open on, in place: one
// write at offset 0 (the file is never shortened, so a longer file keeps
// its tail), then flushed to the disk.  The file keeps its inode, owner,
// mode and links.  0, or 1 (errno set).
int write_in_place(FILE* f, const void* bytes, size_t n);
// The same at offset at: n bytes over the file's own, the rest untouched.
int write_in_place_at(FILE* f, int64_t at, const void* bytes, size_t n);
// The directory that holds path, into dir: "." for a bare name, "/" for a
// file in the root.  1 when it does not fit.
int parent_of(const char* path, char* dir, size_t len);
// Flushes what replacement_commit left to flush (FLUSH_RECORD and
// FLUSH_DERIVED: each file and directory once); platform_exit calls it.
// 0, or 1 when a flush failed.
int durable_flush_pending();
// Flushes still to do (tests).
int durable_pending_count();
// Forgets the flushes still to do, undone: a new helper's are its own, its
// door flushes the door's.
void durable_forget_pending();
// 1 when path names a directory (links followed), else 0.
int directory_exists(const char* path);

/* spool.cpp: files handed to and taken from the mailer, private files */

enum { SPOOL_NAME_SIZE = 256 };
// The names in dir that do not start with a dot and that keep accepts (every
// name when it is null), at most max, sorted.  0, or 1 with the reason.
int spool_list(const char* dir, int (*keep)(const char* name),
               char (*names)[SPOOL_NAME_SIZE], int max, int* count,
               char* reason, size_t len);
// Reads at most cap bytes of path, a regular file reached without a link
// (a FIFO or a device is refused without waiting).  0, or 1 with the
// reason.
int spool_read(const char* path, uint8_t* out, size_t cap, size_t* got,
               char* reason, size_t len);
// Puts n bytes into dir under name in one step: written and flushed under
// a hidden name first, never over a file already called name.  0, or 1.
int spool_publish(const char* dir, const char* name, const void* bytes,
                  size_t n, char* reason, size_t len);
// Moves path into dir (made when missing) as name, or name.1, name.2, ...
// when that is taken; never over another file.  The new path in moved_to.
int spool_move_aside(const char* path, const char* dir, const char* name,
                     char* moved_to, size_t moved_len, char* reason,
                     size_t len);
int spool_remove(const char* path, char* reason, size_t len);
// Makes dir when it is missing.  0 when it is a directory now.
int spool_make_directory(const char* dir, char* reason, size_t len);
// Reads a secret: a regular file (no link) without any permission for
// group or others, owned by this user or by owner_of's owner (null: only
// this user).  0, or 1 with the reason.
int private_file_read(const char* path, const char* owner_of, uint8_t* out,
                      size_t cap, size_t* got, char* reason, size_t len);
// Makes path with mode 0600 (never over an existing file, never through a
// link) holding n bytes, flushed.  0, or 1 with the reason.
int private_file_create(const char* path, const void* bytes, size_t n,
                        char* reason, size_t len);

/* leftovers.cpp: new files a killed writer left behind */

// Marks a replacement's new file (open on fd) as its writer's while the
// writer lives: a lock the system drops when the process ends.  0, or 1
// when the file system cannot lock.
int temporary_mark_live(int fd);
// Removes the leftovers beside target (links of its last part followed as
// share_open follows them): files named "<name>.<six letters or
// digits>.tmp" after target's name, regular, last written at least
// min_age_s seconds ago and marked by no live writer.  Never follows a
// link; a file it cannot open is left.  Returns how many it removed.
int leftovers_remove(const char* target, int64_t min_age_s);

/* names.cpp: file names in a directory */

// path itself when its directory holds that exact name; otherwise the one
// entry whose name equals path's last part ignoring case (ASCII), joined
// with the directory, into found.  0 when found, 1 when none or several
// match (or the directory cannot be read).
int find_name_any_case(const char* path, char* found, size_t found_len);

/* filestamp.cpp: noticing that a file has changed, or a name is taken */

// What a file is and when it last changed, as far as telling two versions
// apart goes: a file replaced by rename is a new file, one written in place
// has a new change time or size.
struct FileStamp {
  uint64_t device;
  uint64_t inode;
  int64_t size;
  int64_t modified_ns;
  int64_t changed_ns;
};
// The stamp of the file path names (links followed), or of an open
// stream's file.  0, or 1 (errno set) with *stamp zeroed.
int file_stamp(const char* path, FileStamp* stamp);
int file_stamp_of(FILE* f, FileStamp* stamp);
// 1 when both stamps describe the same version of the same file.
int file_stamps_equal(const FileStamp* a, const FileStamp* b);
// 1 when the name path is taken by anything (a link counts, even one that
// points nowhere), 0 when it is free.
int path_exists(const char* path);

/* random.cpp: the secure random source */

// Fills out with n bytes from the operating system's secure random source
// (getrandom), waiting out interruptions.  0, or 1 with the reason.
int secure_random_fill(uint8_t* out, size_t n, char* reason, size_t reason_len);

/* worker.cpp: helper processes for file work the caller need not wait for */

enum WorkerState : uint8_t { WORKER_RUNNING, WORKER_DONE, WORKER_FAILED };

// Forks a helper.  In the helper returns 0: it has every descriptor of the
// door pointed at /dev/null (the caller's line and the sysop's terminal
// are out of its reach), runs in a session of its own, ignores hang-ups
// and the stop signals (SIGHUP, SIGINT, SIGTERM, SIGQUIT) and ends only
// through worker_end: its work's own bound is what ends it, not the door's
// end, whatever way the door ends (a SIGKILL included).  In the door
// returns the helper's process number, with *report the descriptor its
// report arrives on and *release the one worker_release takes; -1 when no
// helper could be made.
int worker_start(int* report, int* release);
// Tells a helper that its report will not be read: the door is leaving.
void worker_release(int release);
// 1 inside a helper.
int worker_is_helper();
// 1 inside a helper whose report may reach nobody: its door released it or
// is gone (it then tells the sysop itself).
int worker_released();
// Ends a helper: flushes what durable_flush_pending holds, reports message
// (empty or null: nothing to tell) and exits with code (0: done).
[[noreturn]] void worker_end(int code, const char* message);
// Waits up to timeout_ms for the helper to end (a signal cuts the wait
// short).  WORKER_RUNNING, or WORKER_DONE / WORKER_FAILED with its report
// in message[] and the helper reaped.
WorkerState worker_wait(int pid, int report, int timeout_ms, char* message,
                        size_t len);
// Ends a helper that outlived every bound.
void worker_stop(int pid, int report);

/* exit.cpp: the end of the process */

// Flushes the link, restores every terminal and ends the process.
[[noreturn]] void platform_exit(int code);
// Registers a function run by platform_exit before the process ends
// (tests use it to observe the exit without ending the test process).
void platform_set_exit_hook(void (*hook)(int code));

/* signals.cpp: signals from the system */

// Installs SIGHUP/SIGTERM/SIGINT (the line is marked gone and the door
// leaves in order; they never end the process themselves, however many
// come), SIGPIPE ignored, and terminal restore on fatal signals (then the
// signal takes its usual course).
void signals_install();
// While ms > 0, SIGALRM comes every ms milliseconds and does nothing but
// make the blocking call it lands in (a write the line does not take, a
// lock request) return EINTR, so the caller can look at its bounds; 0
// stops it.
void interrupt_ticker(int ms);

/* script.cpp: doubles for tests */

// Scripted link: bytes queued here are what the caller "types"; what the
// door sends is collected.  script_link_hangup() makes the carrier drop
// once the queued input is consumed.  script_link_reset() resets the link
// layer, selects the script (command_line.link = LINK_SCRIPT) and opens it
// at once with the carrier up; link_open() keeps it.
void script_link_reset();
void script_link_input(const char* bytes, size_t len);
void script_link_hangup();
// Copies up to out_len collected bytes (not NUL-ended); returns how many
// bytes were collected in all.
size_t script_link_output(char* out, size_t out_len);
void script_link_clear_output();
// The collected bytes as one NUL-ended text (valid until the next output).
const char* script_link_text();
size_t script_link_output_len();
// Scripted local keyboard: PC keyboard codes, read before any terminal.
void script_kbd_reset();
void script_kbd_push(uint16_t code);
// The link's side of the script: 1 when input waits; the next input byte
// (-1 when none); whether the hang-up has come (input used up after
// script_link_hangup); the door's bytes arriving.
int script_rx_pending();
int script_rx_take();
int script_rx_hung_up();
void script_tx_capture(const uint8_t* bytes, size_t len);
