// The sysop's title row and status line: the three layouts column by
// column, the work window between them, and redraws that leave the work
// window's cursor, window and colours as they were.
#include <string>

#include "door_fixture.h"

namespace {

class StatusTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    status_init("Some Caller", "Title", 0, 2);
  }
};

TEST_F(StatusTest, InitDrawsTitleAndStatusAndNarrowsTheWindow) {
  // The pad is (80 - 5) / 2 = 37 on the left, which leaves 38 on the right. The loop below checks
  // the colours of the blank cells too, which the row's text cannot show.
  EXPECT_EQ(full_row(1), std::string(37, ' ') + "Title" + std::string(38, ' '));
  for (int x = 1; x <= 80; x++) {
    EXPECT_EQ(console_cell(x, 1).fg, 0) << x;
    EXPECT_EQ(console_cell(x, 1).bg, 2) << x;
    EXPECT_EQ(console_cell(x, 25).fg, 0) << x;
    EXPECT_EQ(console_cell(x, 25).bg, 2) << x;
  }
  int left, top, right, bottom;
  console_get_window(&left, &top, &right, &bottom);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(top, 2);
  EXPECT_EQ(right, 80);
  EXPECT_EQ(bottom, 24);
  EXPECT_EQ(console_fg(), 7);
  EXPECT_EQ(console_bg(), 0);
  EXPECT_EQ(std::string(status_text), "Some Caller");
  EXPECT_EQ(status_fg, 0);
  EXPECT_EQ(status_bg, 2);
  // Work output starts on the row under the title.
  door_printf("first");
  // row() counts screen rows, while the cursor counts from the top of the window: cursor row 1 is
  // screen row 2 here.
  EXPECT_EQ(row(2), "first");
}

TEST_F(StatusTest, TitleIsShownAsTextAndLongNamesAreCut) {
  std::string name(45, 'n');
  // The title is not used as a format, so its percent signs survive; its 12 characters give a pad
  // of 34. Of the 45 letters in the name, 39 are kept.
  status_init(name.c_str(), "100% sure %s", 15, 1);
  EXPECT_EQ(row(1), std::string(34, ' ') + "100% sure %s");
  EXPECT_EQ(std::string(status_text), std::string(39, 'n'));
  EXPECT_EQ(full_row(25).substr(0, 42), " " + std::string(39, 'n') + "  ");
}

struct LayoutCase {
  int16_t chat_active;
  int16_t chat_requested;
  // Counted from DOOR_T0, before advance_s is taken off.
  int32_t seconds_left;
  int advance_s;
  std::string row;  // the whole bottom row, 80 columns
};

// Minutes are cut toward zero: 750 seconds show as 12 and -150 as -2, while 59 seconds make 0,
// which shows as blanks. 600000 seconds less the 10800 advanced give 9820. A chat in progress wins
// over a requested one.
TEST_F(StatusTest, LayoutsColumnByColumn) {
  const std::string normal = " Some Caller" + std::string(29, ' ') + "      ";
  const std::string chat =
      " SYSOP CHAT - ESC to exit chat" + std::string(16, ' ');
  const std::string waiting =
      " Waiting to start SYSOP CHAT" + std::string(18, ' ');
  const LayoutCase cases[] = {
      {0, 0, 12 * 60 + 30, 0, normal + "Time Left =   12         [09:05] "},
      {0, 0, 59, 0, normal + "Time Left =              [09:05] "},
      {0, 0, -150, 0, normal + "Time Left =   -2         [09:05] "},
      {0, 0, 10000 * 60, 3 * 3600,
       normal + "Time Left = 9820         [12:05] "},
      {255, 0, 12 * 60 + 30, 0, chat + "Time Left =   12         [09:05] #"},
      {255, 255, 0, 0, chat + "Time Left =              [09:05] #"},
      {0, 255, 12 * 60 + 30, 0, waiting + "Time Left =   12         [09:05] #"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.row);
    ASSERT_EQ(c.row.size(), 80u);
    // Starts the clock again for each case, since an earlier one moved it on by three hours.
    clock_use_fake(DOOR_T0);
    time_end = static_cast<int32_t>(DOOR_T0 + c.seconds_left);
    clock_advance_ms(c.advance_s * 1000LL);
    // A mark in the last column: only the 80-column layout covers it.
    console_set_window(1, 1, 80, 25);
    // Writing the bottom right cell moves the cursor past the window's end, which would scroll the
    // mark up a row. The full window is needed because the work window stops at row 24.
    console_set_scroll(0);
    console_gotoxy(80, 25);
    console_putc('#');
    console_set_scroll(1);
    console_set_window(1, 2, 80, 24);
    DoorControl[CTL_CHAT_ACTIVE] = c.chat_active;
    DoorControl[CTL_CHAT_REQUESTED] = c.chat_requested;
    status_update();
    EXPECT_EQ(full_row(25), c.row);
    EXPECT_EQ(row(1), std::string(37, ' ') + "Title");
  }
}

TEST_F(StatusTest, UpdateMidOutputLeavesTheWorkWindowAsItWas) {
  door_ctl(255, CTL_ANSI);
  // The top of the work window is screen row 2, so after the line end below, "abc" stands on
  // screen row 3, which the cursor reports as row 2.
  console_gotoxy(1, 1);
  door_printf("\n\r");
  door_color(33);
  door_color(44);
  door_printf("abc");
  adjust_time_left(60);  // redraws the status line
  int left, top, right, bottom;
  console_get_window(&left, &top, &right, &bottom);
  EXPECT_EQ(top, 2);
  EXPECT_EQ(bottom, 24);
  EXPECT_EQ(console_wherex(), 4);
  EXPECT_EQ(console_wherey(), 2);
  EXPECT_EQ(console_fg(), 14);
  EXPECT_EQ(console_bg(), 1);
  door_printf("def");
  EXPECT_EQ(row(3), "abcdef");
  EXPECT_EQ(console_cell(4, 3).fg, 14);
  EXPECT_EQ(console_cell(4, 3).bg, 1);
  // Columns 60 to 63 hold the minutes, right-aligned; substr counts from 0.
  EXPECT_EQ(full_row(25).substr(59, 4), "  61");
}

TEST_F(StatusTest, ClearingTheWorkWindowKeepsTitleAndStatus) {
  const std::string status_row = full_row(25);
  // 30 lines are more than the window's 23 rows, so the scrolling has to stay between the title
  // and the status line.
  for (int i = 0; i < 30; i++) door_printf("line %d\n\r", i);  // scrolls
  EXPECT_EQ(row(1), std::string(37, ' ') + "Title");
  EXPECT_EQ(full_row(25), status_row);
  door_cls();
  EXPECT_EQ(row(1), std::string(37, ' ') + "Title");
  EXPECT_EQ(full_row(25), status_row);
  for (int y = 2; y <= 24; y++) EXPECT_EQ(row(y), "") << y;
  EXPECT_EQ(console_wherex(), 1);
  EXPECT_EQ(console_wherey(), 1);
}

TEST_F(StatusTest, ScreenResetGivesAPlainClearedScreen) {
  door_printf("text");
  screen_reset();
  int left, top, right, bottom;
  console_get_window(&left, &top, &right, &bottom);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(top, 1);
  EXPECT_EQ(right, 80);
  EXPECT_EQ(bottom, 25);
  EXPECT_EQ(console_fg(), 7);
  EXPECT_EQ(console_bg(), 0);
  for (int y = 1; y <= 25; y++) EXPECT_EQ(row(y), "") << y;
  // row() compares text only, so a blank row still in the status colours would pass the loop
  // above; the background is checked here.
  EXPECT_EQ(console_cell(80, 25).bg, 0);
}

}  // namespace
