// The sysop's screen as character cells: the current window, the cursor
// within it, the colours, scrolling and character output.  It only keeps
// the cells; terminal.cpp draws them on a real terminal when one is there.
#include <cstring>

#include "platform/platform.h"

namespace {

// Models a text screen in memory: output goes in at the cursor, wraps and scrolls inside the
// window, and is read back cell by cell or row by row. Coordinates count from 1 while the array
// counts from 0, so a cursor column x lies at index left + x - 2. Every public function except
// console_init calls ensure_ready first, so the screen comes up at 80 by 25 if nobody set it up.
// The window stays within the screen and the cursor within the window; the writing code relies on
// this and does no bounds checks of its own.
struct Console {
  int ready;
  int width, height;
  int left, top, right, bottom;  // window, absolute, inclusive
  int x, y;                      // cursor, relative to the window
  int fg, bg;
  int scroll;
  int bells;
  ConsoleCell cells[CONSOLE_MAX_HEIGHT][CONSOLE_MAX_WIDTH];
};

Console con;

int clamp(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

void ensure_ready() {
  if (!con.ready) console_init(80, 25);
}

// Takes the current colours, so cleared and scrolled-in cells show the background in force at that
// moment.
ConsoleCell blank() {
  ConsoleCell c;
  c.ch = ' ';
  c.fg = static_cast<uint8_t>(con.fg);
  c.bg = static_cast<uint8_t>(con.bg);
  return c;
}

// Scrolls the window up by one row, the new bottom row blank.
void scroll_up() {
  // Rows move from the top down, so each is copied before it is overwritten. With a window from
  // row 5 to 10, the first step copies index 5 (row 6) onto index 4 (row 5). A one-row window
  // skips the loop and is just blanked.
  for (int row = con.top; row < con.bottom; ++row) {
    std::memcpy(&con.cells[row - 1][con.left - 1],
                &con.cells[row][con.left - 1],
                sizeof(ConsoleCell) * (con.right - con.left + 1));
  }
  ConsoleCell b = blank();
  for (int col = con.left; col <= con.right; ++col) {
    con.cells[con.bottom - 1][col - 1] = b;
  }
}

// One row down; at the window's last row the window scrolls, or with
// scrolling off the cursor stays on that row.
void line_feed() {
  // The column is left alone; going back to column 1 takes a '\r' or a wrap in console_putc.
  int rows = con.bottom - con.top + 1;
  if (con.y < rows) {
    ++con.y;
  } else if (con.scroll) {
    scroll_up();
  }
}

}  // namespace

void console_init(int width, int height) {
  std::memset(&con, 0, sizeof con);
  con.ready = 1;
  con.width = clamp(width, 1, CONSOLE_MAX_WIDTH);
  con.height = clamp(height, 1, CONSOLE_MAX_HEIGHT);
  con.left = 1;
  con.top = 1;
  con.right = con.width;
  con.bottom = con.height;
  con.x = 1;
  con.y = 1;
  con.fg = 7;
  con.bg = 0;
  con.scroll = 1;
  ConsoleCell b = blank();
  // The whole array is filled, not just the visible part, since the memset left zero bytes there
  // rather than spaces.
  for (int row = 0; row < CONSOLE_MAX_HEIGHT; ++row) {
    for (int col = 0; col < CONSOLE_MAX_WIDTH; ++col) con.cells[row][col] = b;
  }
}

void console_resize(int width, int height) {
  ensure_ready();
  width = clamp(width, 1, CONSOLE_MAX_WIDTH);
  height = clamp(height, 1, CONSOLE_MAX_HEIGHT);
  int keep_w = width < con.width ? width : con.width;
  int keep_h = height < con.height ? height : con.height;
  ConsoleCell b;
  b.ch = ' ';
  b.fg = 7;
  b.bg = 0;
  // Everything outside the area common to both sizes is blanked, so shrinking and then growing
  // again does not bring old text back.
  for (int row = 0; row < CONSOLE_MAX_HEIGHT; ++row) {
    for (int col = 0; col < CONSOLE_MAX_WIDTH; ++col) {
      if (row >= keep_h || col >= keep_w) con.cells[row][col] = b;
    }
  }
  con.width = width;
  con.height = height;
  // The window is only ever cut, never widened: a full 80-column window stays 80 wide on a
  // 100-column screen. One that lay wholly outside starts again at 1: columns 60 to 70 on a screen
  // cut to 50 become 1 to 50.
  if (con.right > width) con.right = width;
  if (con.bottom > height) con.bottom = height;
  if (con.left > con.right) con.left = 1;
  if (con.top > con.bottom) con.top = 1;
  // Done last, because the limits depend on the window's final edges.
  con.x = clamp(con.x, 1, con.right - con.left + 1);
  con.y = clamp(con.y, 1, con.bottom - con.top + 1);
}

int console_width() {
  ensure_ready();
  return con.width;
}

int console_height() {
  ensure_ready();
  return con.height;
}

void console_set_window(int left, int top, int right, int bottom) {
  ensure_ready();
  // Edges are clamped before the test, so columns 70 to 100 on an 80-column screen become 70 to
  // 80. If the edges cross, the old window and cursor stay as they were.
  left = clamp(left, 1, con.width);
  right = clamp(right, 1, con.width);
  top = clamp(top, 1, con.height);
  bottom = clamp(bottom, 1, con.height);
  if (left > right || top > bottom) return;  // an empty window is refused
  con.left = left;
  con.top = top;
  con.right = right;
  con.bottom = bottom;
  con.x = 1;
  con.y = 1;
}

void console_get_window(int* left, int* top, int* right, int* bottom) {
  ensure_ready();
  *left = con.left;
  *top = con.top;
  *right = con.right;
  *bottom = con.bottom;
}

void console_gotoxy(int x, int y) {
  ensure_ready();
  // Positions outside the window are ignored, as on the PC console.
  if (x < 1 || y < 1 || x > con.right - con.left + 1 ||
      y > con.bottom - con.top + 1) {
    return;
  }
  con.x = x;
  con.y = y;
}

int console_wherex() {
  ensure_ready();
  return con.x;
}

int console_wherey() {
  ensure_ready();
  return con.y;
}

void console_set_fg(int fg) {
  ensure_ready();
  // Wraps into the 16 foreground colours, so 20 becomes 4; the background below keeps just 8.
  con.fg = fg & 15;
}

void console_set_bg(int bg) {
  ensure_ready();
  con.bg = bg & 7;
}

int console_fg() {
  ensure_ready();
  return con.fg;
}

int console_bg() {
  ensure_ready();
  return con.bg;
}

void console_set_scroll(int on) {
  ensure_ready();
  con.scroll = on ? 1 : 0;
}

void console_clear_window() {
  ensure_ready();
  ConsoleCell b = blank();
  for (int row = con.top; row <= con.bottom; ++row) {
    for (int col = con.left; col <= con.right; ++col) {
      con.cells[row - 1][col - 1] = b;
    }
  }
  con.x = 1;
  con.y = 1;
}

void console_clear_eol() {
  ensure_ready();
  ConsoleCell b = blank();
  // Absolute row and column, still counted from 1. The cell under the cursor is cleared too, and
  // the cursor does not move.
  int row = con.top + con.y - 1;
  for (int col = con.left + con.x - 1; col <= con.right; ++col) {
    con.cells[row - 1][col - 1] = b;
  }
}

void console_putc(uint8_t byte) {
  ensure_ready();
  switch (byte) {
    case '\r':
      con.x = 1;
      return;
    case '\n':
      line_feed();
      return;
    case '\b':
      if (con.x > 1) --con.x;
      return;
    case 7:
      // Only counted; no cell is written and the cursor stays put.
      ++con.bells;
      return;
    default:
      break;
  }
  ConsoleCell c;
  c.ch = byte;
  c.fg = static_cast<uint8_t>(con.fg);
  c.bg = static_cast<uint8_t>(con.bg);
  con.cells[con.top + con.y - 2][con.left + con.x - 2] = c;
  // The wrap happens as soon as the last column is written, so a character in the bottom right
  // corner scrolls the window at once. With scrolling off, the cursor returns to column 1 of that
  // same row.
  if (con.x < con.right - con.left + 1) {
    ++con.x;
  } else {
    // Past the right edge: the next character starts the next row.
    con.x = 1;
    line_feed();
  }
}

// Takes screen coordinates, not window ones. A position off the screen gives a cell with character
// 0, which differs from a blank's space.
ConsoleCell console_cell(int x, int y) {
  ensure_ready();
  if (x < 1 || y < 1 || x > con.width || y > con.height) {
    ConsoleCell none = {0, 0, 0};
    return none;
  }
  return con.cells[y - 1][x - 1];
}

// Gives the full screen row regardless of the window, as raw PC codes with trailing spaces kept.
// The text is cut to out_len - 1 characters, and a row off the screen gives an empty string.
void console_row_text(int y, char* out, size_t out_len) {
  ensure_ready();
  if (out_len == 0) return;
  size_t n = 0;
  if (y >= 1 && y <= con.height) {
    for (int col = 0; col < con.width && n + 1 < out_len; ++col) {
      out[n++] = static_cast<char>(con.cells[y - 1][col].ch);
    }
  }
  out[n] = '\0';
}

int console_bell_count() {
  ensure_ready();
  return con.bells;
}
