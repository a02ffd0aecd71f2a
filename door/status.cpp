// The sysop's title row and status line: the banner on the top row, the
// caller's name, minutes left and the clock (or the chat state) on the
// bottom row, and the work window between them that receives all mirrored
// output.  The caller never sees these rows.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "door/door.h"
#include "platform/platform.h"

char status_text[40];
int status_fg;
int status_bg;

// The title as status_init was given it, for drawing it again at a new
// screen width; 1 while the two rows stand on the local screen.
static char status_title[200];
static int status_shown;

// Writes text at the console cursor, at most max bytes.
static void put_text(const char* text, int max) {
  for (int i = 0; text[i] != '\0' && i < max; i++) {
    console_putc(static_cast<uint8_t>(text[i]));
  }
}

// Draws the status layout that the chat slots call for on the bottom row;
// the window is already the whole screen.
static void draw_status_row() {
  struct tm local;
  clock_local(clock_now(), &local);
  int left = minutes_left();
  char line[120];
  if (DoorControl[CTL_CHAT_ACTIVE]) {
    snprintf(line, sizeof(line),
             " SYSOP CHAT - ESC to exit chat                Time Left = %4.0d"
             "         [%2.2d:%2.2d] ",
             left, local.tm_hour, local.tm_min);
  } else if (DoorControl[CTL_CHAT_REQUESTED]) {
    snprintf(line, sizeof(line),
             " Waiting to start SYSOP CHAT                  Time Left = %4.0d"
             "         [%2.2d:%2.2d] ",
             left, local.tm_hour, local.tm_min);
  } else {
    snprintf(line, sizeof(line),
             " %-40s      Time Left = %4.0d         [%2.2d:%2.2d] ",
             status_text, left, local.tm_hour, local.tm_min);
  }
  console_set_bg(status_bg);
  console_set_fg(status_fg);
  console_gotoxy(1, console_height());
  put_text(line, console_width());
}

// The title row across the screen; the window is already the whole
// screen.
static void draw_title_row() {
  int width = console_width();
  console_gotoxy(1, 1);
  console_set_bg(status_bg);
  console_set_fg(status_fg);
  for (int x = 0; x < width; x++) console_putc(' ');
  console_gotoxy(1, 1);
  // The title is shown as it stands: it is text, not a format.
  put_text(center_text(width, "%s", status_title), width);
}

// The sysop's terminal took a new size: both rows are drawn for it, the
// old status line's row joins the work window blank, and the work window,
// colours and cursor are as before within the new bounds.
static void status_refit(int old_width, int old_height) {
  (void)old_width;
  if (!status_shown) return;
  console_set_scroll(0);
  int fg = console_fg();
  int bg = console_bg();
  int x = console_wherex();
  int y = console_wherey();
  int width = console_width();
  int height = console_height();
  console_set_window(1, 1, width, height);
  if (old_height < height) {
    console_set_fg(7);
    console_set_bg(0);
    console_gotoxy(1, old_height);
    console_clear_eol();
  }
  draw_title_row();
  draw_status_row();
  console_set_window(1, 2, width, height - 1);
  console_set_fg(fg);
  console_set_bg(bg);
  if (y > height - 2) y = height - 2;
  console_gotoxy(x, y);
  console_set_scroll(1);
}

void status_init(const char* text, const char* title, int fg, int bg) {
  snprintf(status_text, sizeof(status_text), "%s", text);  // 39 at most
  snprintf(status_title, sizeof(status_title), "%s", title);
  status_fg = fg;
  status_bg = bg;
  console_set_scroll(0);
  int width = console_width();
  int height = console_height();
  console_set_window(1, 1, width, height);
  draw_title_row();
  draw_status_row();
  console_set_window(1, 2, width, height - 1);
  console_set_fg(7);
  console_set_bg(0);
  console_set_scroll(1);
  status_shown = 1;
  console_set_resize_hook(status_refit);
}

void status_update() {
  console_set_scroll(0);
  int left, top, right, bottom;
  console_get_window(&left, &top, &right, &bottom);
  int fg = console_fg();
  int bg = console_bg();
  int x = console_wherex();
  int y = console_wherey();
  console_set_window(1, 1, console_width(), console_height());
  draw_status_row();
  console_set_window(left, top, right, bottom);
  console_set_fg(fg);
  console_set_bg(bg);
  console_gotoxy(x, y);
  console_set_scroll(1);
}

void screen_keep() {
  status_shown = 0;
  console_set_window(1, 1, console_width(), console_height());
  console_set_fg(7);
  console_set_bg(0);
  // One line up, as a newline on the last row moves it: whatever comes
  // on the terminal next goes below the status line, not over it.
  console_set_scroll(1);
  console_gotoxy(1, console_height());
  console_putc('\n');
}

void screen_reset() {
  status_shown = 0;
  console_set_window(1, 1, console_width(), console_height());
  console_set_fg(7);
  console_set_bg(0);
  console_clear_window();
}
