// The in-memory console read back cell by cell: window, cursor, colours,
// scrolling, and the control bytes of character output.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

std::string row(int y) {
  char buf[CONSOLE_MAX_WIDTH + 1];
  console_row_text(y, buf, sizeof buf);
  return buf;
}

void put(const char* s) {
  for (; *s; ++s) console_putc(static_cast<uint8_t>(*s));
}

std::string padded(const std::string& s, int width) {
  return s + std::string(static_cast<size_t>(width) - s.size(), ' ');
}

TEST(Console, InitialState) {
  console_init(80, 25);
  EXPECT_EQ(console_width(), 80);
  EXPECT_EQ(console_height(), 25);
  int l, t, r, b;
  console_get_window(&l, &t, &r, &b);
  EXPECT_EQ(l, 1);
  EXPECT_EQ(t, 1);
  EXPECT_EQ(r, 80);
  EXPECT_EQ(b, 25);
  EXPECT_EQ(console_wherex(), 1);
  EXPECT_EQ(console_wherey(), 1);
  EXPECT_EQ(console_fg(), 7);
  EXPECT_EQ(console_bg(), 0);
  EXPECT_EQ(row(25), std::string(80, ' '));
}

TEST(Console, ControlBytes) {
  console_init(10, 4);
  put("abc\rX");  // CR: back to column 1
  EXPECT_EQ(row(1), padded("Xbc", 10));
  put("\nY");  // LF: one row down, same column
  EXPECT_EQ(row(2), padded(" Y", 10));
  put("\b\bZ");  // BS moves back without erasing; not past column 1
  EXPECT_EQ(row(2), padded("ZY", 10));
  EXPECT_EQ(console_wherex(), 2);
  put("\r\b\b");
  EXPECT_EQ(console_wherex(), 1);
  int bells = console_bell_count();
  put("\a");
  EXPECT_EQ(console_bell_count(), bells + 1);
  EXPECT_EQ(console_wherex(), 1);  // BEL draws nothing
  EXPECT_EQ(row(2), padded("ZY", 10));
  console_putc(3);  // other control codes are glyphs
  EXPECT_EQ(console_cell(1, 2).ch, 3);
}

TEST(Console, WindowAndColours) {
  console_init(20, 10);
  console_set_window(5, 3, 12, 6);
  console_set_fg(14);
  console_set_bg(1);
  console_gotoxy(2, 2);
  put("hi");
  ConsoleCell c = console_cell(6, 4);  // window-relative (2,2) is (6,4)
  EXPECT_EQ(c.ch, 'h');
  EXPECT_EQ(c.fg, 14);
  EXPECT_EQ(c.bg, 1);
  EXPECT_EQ(console_wherex(), 4);
  EXPECT_EQ(console_wherey(), 2);
  // A position outside the window is ignored.
  console_gotoxy(9, 1);
  EXPECT_EQ(console_wherex(), 4);
  // Text wraps at the window's right edge.
  console_gotoxy(7, 1);
  put("xyz");
  EXPECT_EQ(console_cell(11, 3).ch, 'x');
  EXPECT_EQ(console_cell(12, 3).ch, 'y');
  EXPECT_EQ(console_cell(5, 4).ch, 'z');
  EXPECT_EQ(console_cell(13, 3).ch, ' ');  // outside: untouched
}

TEST(Console, ClearWindowAndEol) {
  console_init(20, 6);
  console_set_scroll(0);  // so the last cell does not scroll the screen
  for (int y = 1; y <= 6; ++y) {
    console_gotoxy(1, y);
    put("....................");
  }
  console_set_window(1, 2, 20, 5);
  console_set_bg(4);
  console_clear_window();
  EXPECT_EQ(row(1), std::string(20, '.'));
  EXPECT_EQ(row(2), std::string(20, ' '));
  EXPECT_EQ(row(5), std::string(20, ' '));
  EXPECT_EQ(row(6), std::string(20, '.'));
  EXPECT_EQ(console_cell(3, 3).bg, 4);
  EXPECT_EQ(console_wherex(), 1);
  EXPECT_EQ(console_wherey(), 1);

  console_init(20, 3);
  put("abcdefghij");
  console_set_window(3, 1, 8, 3);
  console_gotoxy(3, 1);  // absolute column 5
  console_clear_eol();
  EXPECT_EQ(row(1), padded("abcd    ij", 20));
  EXPECT_EQ(console_wherex(), 3);  // the cursor stays
}

TEST(Console, ScrollingOnAndOff) {
  console_init(10, 5);
  console_gotoxy(1, 1);
  put("top");
  console_set_window(1, 2, 10, 4);
  put("one\r\ntwo\r\nthree\r\nfour");
  // The window scrolled once; the row above it is untouched.
  EXPECT_EQ(row(1), padded("top", 10));
  EXPECT_EQ(row(2), padded("two", 10));
  EXPECT_EQ(row(3), padded("three", 10));
  EXPECT_EQ(row(4), padded("four", 10));
  EXPECT_EQ(row(5), std::string(10, ' '));

  // Scrolling off: the bottom-right cell is written without scrolling.
  console_init(10, 5);
  console_gotoxy(1, 1);
  put("first");
  console_set_scroll(0);
  console_gotoxy(1, 5);
  put("0123456789");
  EXPECT_EQ(row(1), padded("first", 10));
  EXPECT_EQ(row(5), "0123456789");
  put("\n");
  EXPECT_EQ(row(1), padded("first", 10));
  console_set_scroll(1);
  console_gotoxy(1, 5);
  put("\n");
  EXPECT_EQ(row(4), "0123456789");  // now it scrolls
}

TEST(Console, ResizeKeepsTheCellsBothSizesHoldAndPullsTheWindowIn) {
  console_init(6, 4);
  for (int y = 1; y <= 4; y++) {
    console_gotoxy(1, y);
    put("abcdef");
  }
  console_set_window(2, 2, 6, 3);
  console_gotoxy(4, 2);
  console_resize(4, 3);  // smaller: the cells past it go
  EXPECT_EQ(console_width(), 4);
  EXPECT_EQ(row(1), "abcd");
  EXPECT_EQ(row(3), "abcd");
  int l, t, r, b;
  console_get_window(&l, &t, &r, &b);
  EXPECT_EQ(l, 2);
  EXPECT_EQ(t, 2);
  EXPECT_EQ(r, 4);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(console_wherex(), 3);  // the window is three columns wide now
  EXPECT_EQ(console_wherey(), 2);
  console_resize(7, 5);  // larger again: what was cut off is blank
  EXPECT_EQ(row(1), "abcd   ");
  EXPECT_EQ(row(4), std::string(7, ' '));
  EXPECT_EQ(row(5), std::string(7, ' '));
  EXPECT_EQ(console_cell(7, 5).fg, 7);
  EXPECT_EQ(console_cell(7, 5).bg, 0);
}

TEST(Console, OutOfRangeReadsAreSafe) {
  console_init(5, 2);
  EXPECT_EQ(console_cell(0, 1).ch, 0);
  EXPECT_EQ(console_cell(6, 1).ch, 0);
  char small[3];
  console_row_text(1, small, sizeof small);
  EXPECT_STREQ(small, "  ");
  console_set_window(4, 1, 2, 2);  // empty: refused
  int l, t, r, b;
  console_get_window(&l, &t, &r, &b);
  EXPECT_EQ(l, 1);
  EXPECT_EQ(r, 5);
}

}  // namespace
