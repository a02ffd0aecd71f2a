// The sysop's real terminal as the console's backend: raw mode saved and
// restored on every way out, the cells drawn as UTF-8 with ANSI colours
// (only what changed, in one write), and the choice of which terminal the
// sysop watches.  The cells themselves are console.cpp's.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

struct SavedTty {
  int fd;
  struct termios settings;
  volatile sig_atomic_t used;
};

SavedTty saved[4];

struct Terminal {
  int fd;
  int owns;
  volatile sig_atomic_t attached;
  int width, height;  // the area drawn: console and terminal both
  int valid;          // drawn[] holds what the terminal shows
  int too_small;      // the terminal shows the size notice instead
  int pen_x, pen_y;   // where the terminal's cursor stands, 0: unknown
  int pen_fg, pen_bg;
  int bells;
  ConsoleCell drawn[CONSOLE_MAX_HEIGHT][CONSOLE_MAX_WIDTH];
};

Terminal term = {-1, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, {}};

void (*resize_hook)(int old_width, int old_height) = nullptr;

// PC colour number (0..7) to ANSI colour number.
const int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

char out[64 * 1024];
size_t out_len = 0;

void detach_lost();

void write_all(const char* p, size_t n) {
  while (n > 0 && term.attached) {
    ssize_t w = write(term.fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      detach_lost();  // the terminal is gone: the mirror goes with it
    }
  }
}

void out_flush() {
  write_all(out, out_len);
  out_len = 0;
}

void put(const char* s) {
  size_t n = std::strlen(s);
  if (out_len + n > sizeof out) out_flush();
  std::memcpy(out + out_len, s, n);
  out_len += n;
}

void put_goto(int x, int y) {
  char seq[40];
  std::snprintf(seq, sizeof seq, "\x1b[%d;%dH", y, x);
  put(seq);
  term.pen_x = x;
  term.pen_y = y;
}

void put_colours(int fg, int bg) {
  if (fg == term.pen_fg && bg == term.pen_bg) return;
  char seq[40];
  int f = ansi_of_pc[fg & 7] + (fg & 8 ? 90 : 30);
  std::snprintf(seq, sizeof seq, "\x1b[0;%d;%dm", f, 40 + ansi_of_pc[bg & 7]);
  put(seq);
  term.pen_fg = fg;
  term.pen_bg = bg;
}

void size_of(int fd, int* w, int* h) {
  struct winsize ws;
  std::memset(&ws, 0, sizeof ws);
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
    *w = 80;  // a terminal that does not say is taken as the usual size
    *h = 24;
    return;
  }
  *w = ws.ws_col;
  *h = ws.ws_row;
}

// The one line for a terminal too small for the door, cut to its width.
void small_notice(char* out, size_t len, int w, int h) {
  std::snprintf(out, len,
                "holddraw: the local screen is %d x %d, needs %d x %d", w, h,
                SYSOP_MIN_WIDTH, SYSOP_MIN_HEIGHT);
  size_t fit = w > 1 ? static_cast<size_t>(w - 1) : 1;
  if (std::strlen(out) > fit) out[fit] = '\0';
}

// Follows the terminal's size: 1 when the screen may be drawn, 0 while the
// terminal is too small (its notice shown once).
int fit_to_terminal(int tw, int th) {
  if (tw < SYSOP_MIN_WIDTH || th < SYSOP_MIN_HEIGHT) {
    if (!term.too_small) {
      char line[160];
      small_notice(line, sizeof line, tw, th);
      put("\x1b[0m\x1b[H\x1b[2J");
      put(line);
      out_flush();
      term.too_small = 1;
      term.valid = 0;
      term.pen_fg = term.pen_bg = -1;
      term.pen_x = term.pen_y = 0;
    }
    return 0;
  }
  term.too_small = 0;
  int w = tw < CONSOLE_MAX_WIDTH ? tw : CONSOLE_MAX_WIDTH;
  int h = th < CONSOLE_MAX_HEIGHT ? th : CONSOLE_MAX_HEIGHT;
  int ow = console_width(), oh = console_height();
  if (w != ow || h != oh) {
    console_resize(w, h);
    if (resize_hook != nullptr) resize_hook(ow, oh);
    term.valid = 0;
  }
  return 1;
}

void forget() {
  if (term.owns && term.fd >= 0) close(term.fd);
  term.fd = -1;
  term.owns = 0;
  term.valid = 0;
}

void detach_lost() {
  term.attached = 0;
  tty_restore(term.fd);
  forget();
}

void say(char* reason, size_t len, const char* text, const char* detail) {
  if (len == 0) return;
  if (detail != nullptr) {
    std::snprintf(reason, len, "%s: %s", text, detail);
  } else {
    std::snprintf(reason, len, "%s", text);
  }
}

// A return from main or an exit() elsewhere restores the terminals too.
void restore_at_exit() {
  terminal_restore();
  tty_restore_all();
}

}  // namespace

int tty_make_raw(int fd) {
  struct termios t;
  if (fd < 0 || tcgetattr(fd, &t) != 0) return 1;
  static int at_exit_registered = 0;
  if (!at_exit_registered) {
    at_exit_registered = 1;
    std::atexit(restore_at_exit);
  }
  int slot = -1;
  for (int i = 0; i < 4; ++i) {
    if (saved[i].used && saved[i].fd == fd) slot = -2;  // first settings kept
  }
  for (int i = 0; i < 4 && slot == -1; ++i) {
    if (!saved[i].used) slot = i;
  }
  if (slot >= 0) {
    saved[slot].fd = fd;
    saved[slot].settings = t;
    saved[slot].used = 1;
  }
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP |
                                      INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0 ? 0 : 1;
}

void tty_restore(int fd) {
  for (int i = 0; i < 4; ++i) {
    if (saved[i].used && saved[i].fd == fd) {
      tcsetattr(fd, TCSANOW, &saved[i].settings);
      saved[i].used = 0;
    }
  }
}

void tty_restore_all() {
  for (int i = 0; i < 4; ++i) {
    if (saved[i].used) {
      tcsetattr(saved[i].fd, TCSANOW, &saved[i].settings);
      saved[i].used = 0;
    }
  }
}

int terminal_attach(int fd, const char* path, char* reason, size_t len) {
  if (len > 0) reason[0] = '\0';
  if (term.attached) terminal_restore();
  int owns = 0;
  if (fd < 0) {
    fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      say(reason, len, path, std::strerror(errno));
      return 1;
    }
    owns = 1;
  }
  if (!isatty(fd) || tty_make_raw(fd) != 0) {
    say(reason, len, path != nullptr ? path : "terminal", "not a terminal");
    if (owns) close(fd);
    return 1;
  }
  int w, h;
  size_of(fd, &w, &h);
  term.fd = fd;
  term.owns = owns;
  term.valid = 0;
  term.pen_fg = term.pen_bg = -1;
  term.pen_x = term.pen_y = 0;
  term.attached = 1;
  console_init(w, h);
  term.bells = console_bell_count();
  return 0;
}

void terminal_restore() {
  if (!term.attached) return;
  // Only write() and tcsetattr() here: fatal signals come this way too.
  static const char reset[] = "\x1b[0m\x1b[?25h";
  write_all(reset, sizeof reset - 1);
  if (term.pen_x > 1) write_all("\r\n", 2);
  term.attached = 0;
  tty_restore(term.fd);
  forget();
}

int terminal_attached() {
  return term.attached ? 1 : 0;
}

int terminal_fd() {
  return term.attached ? term.fd : -1;
}

namespace {

// Turns readable at a resize (see WakePipe).
WakePipe resize_wake = {{-1, -1}, 0};

}  // namespace

void terminal_note_resize(int) {
  wake_pipe_poke(&resize_wake);
}

int terminal_resize_fd() {
  return wake_pipe_fd(&resize_wake);
}

void terminal_take_resize() {
  wake_pipe_drain(&resize_wake);
  console_present();
}

void console_set_resize_hook(void (*hook)(int old_width, int old_height)) {
  resize_hook = hook;
}

void console_present() {
  if (!term.attached) return;
  int tw, th;
  size_of(term.fd, &tw, &th);
  out_len = 0;
  if (!fit_to_terminal(tw, th)) return;
  int w = console_width(), h = console_height();
  if (tw < w) w = tw;
  if (th < h) h = th;
  if (w != term.width || h != term.height) {
    term.valid = 0;
    term.width = w;
    term.height = h;
  }
  if (!term.valid) {
    put("\x1b[0m\x1b[H\x1b[2J");
    term.pen_fg = term.pen_bg = -1;
    term.pen_x = term.pen_y = 0;
  }
  int drew = 0;
  for (int y = 1; y <= h; ++y) {
    for (int x = 1; x <= w; ++x) {
      ConsoleCell c = console_cell(x, y);
      ConsoleCell& d = term.drawn[y - 1][x - 1];
      if (term.valid && d.ch == c.ch && d.fg == c.fg && d.bg == c.bg) continue;
      if (!drew) put("\x1b[?25l");
      drew = 1;
      if (term.pen_x != x || term.pen_y != y) put_goto(x, y);
      put_colours(c.fg, c.bg);
      put(cp437_utf8(c.ch));
      d = c;
      // Past the last column the terminal's cursor is left in doubt.
      term.pen_x = x < tw ? x + 1 : 0;
    }
  }
  term.valid = 1;
  if (console_bell_count() != term.bells) {
    term.bells = console_bell_count();
    put("\a");
  }
  int left, top, right, bottom;
  console_get_window(&left, &top, &right, &bottom);
  int cx = left + console_wherex() - 1, cy = top + console_wherey() - 1;
  if (drew || cx != term.pen_x || cy != term.pen_y) {
    if (cx <= w && cy <= h) put_goto(cx, cy);
    if (drew) put("\x1b[?25h");
  }
  out_flush();
}

int sysop_console_open(int com_port, char* reason, size_t len) {
  if (len > 0) reason[0] = '\0';
  if (command_line.no_sysop_console) {
    say(reason, len, "the local screen is turned off", nullptr);
    return 1;
  }
  const char* path = "/dev/tty";  // the controlling terminal
  int named = command_line.sysop_tty[0] != '\0';
  if (named) {
    path = command_line.sysop_tty;
  } else if (command_line.link == LINK_STDIO ||
             (command_line.link == LINK_AUTO && com_port != 0)) {
    say(reason, len, "the caller is on standard input/output", nullptr);
    return 1;
  } else if (command_line.link == LINK_SCRIPT) {
    say(reason, len, "a test script runs the door", nullptr);
    return 1;
  }
  int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (!named) {
      say(reason, len, "no controlling terminal", std::strerror(errno));
      return 1;
    }
    say(reason, len, path, std::strerror(errno));
    return 3;
  }
  if (!isatty(fd)) {
    say(reason, len, path, "not a terminal");
    close(fd);
    return 3;
  }
  int w, h;
  size_of(fd, &w, &h);
  if (w < SYSOP_MIN_WIDTH || h < SYSOP_MIN_HEIGHT) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "the local screen is %d x %d; the door needs at least "
                  "%d x %d",
                  w, h, SYSOP_MIN_WIDTH, SYSOP_MIN_HEIGHT);
    say(reason, len, text, nullptr);
    if (com_port != 0) {
      char line[200];
      small_notice(line, sizeof line - 2, w, h);
      std::strcat(line, "\r\n");
      int n = static_cast<int>(std::strlen(line));
      if (write(fd, line, static_cast<size_t>(n)) < 0) {
        // nothing more to do: the sysop will not see it either way
      }
    }
    close(fd);
    return 2;
  }
  if (terminal_attach(fd, path, reason, len) != 0) {
    close(fd);
    return 3;
  }
  term.owns = 1;
  return 0;
}
