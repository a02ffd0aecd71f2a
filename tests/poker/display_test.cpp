// Card pictures and table texts as the caller receives them (the scripted
// link's bytes) and as the sysop sees them (the console's cells), and the
// prompt row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/app.h"
#include "door/door.h"
#include "platform/platform.h"
#include "poker/poker.h"

namespace {

// Stays within 32 bits even with the largest offset used below: time_end is an int32_t, and START
// + 9999 * 60 is 1700599940, under the limit of 2147483647.
const int64_t START = 1700000000;  // any fixed instant

class Table : public ::testing::Test {
 protected:
  // The clock is faked before anything is reset, so no step sees real time. Clearing the output
  // comes last: whatever the resets and control values sent would otherwise open the first capture
  // and break its exact comparison.
  void SetUp() override {
    clock_use_fake(START);
    door_reset();
    play_state_reset();
    console_init(80, 25);
    script_link_reset();
    DoorControl[CTL_COM_PORT] = 1;
    DoorControl[CTL_ANSI] = 255;
    DoorControl[CTL_REMOTE_OUTPUT] = 255;
    DoorControl[CTL_LOCAL_OUTPUT] = 255;
    script_link_clear_output();
  }
  void TearDown() override { clock_use_real(); }

  // Everything sent to the caller since the last call.
  std::string sent() {
    // Flushing first brings bytes still queued in the link into this capture instead of the next
    // one.
    link_flush();
    static char buf[65536];
    const size_t n = script_link_output(buf, sizeof buf);
    script_link_clear_output();
    return std::string(buf, n < sizeof buf ? n : sizeof buf);
  }

  // Columns x to x + len - 1 of a console row, as bytes.
  static std::string cells(int x, int y, int len) {
    std::string s;
    for (int i = 0; i < len; ++i)
      s += static_cast<char>(console_cell(x + i, y).ch);
    return s;
  }
  static std::string row_text(int y) {
    char buf[128];
    console_row_text(y, buf, sizeof buf);
    return std::string(buf);
  }
};

// The ANSI cursor address puts the row before the column, the reverse of the arguments: go(38, 3)
// is ESC[3;38H.
std::string go(int x, int y) {
  return "\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "H";
}
std::string sgr(int code) {
  return "\x1b[" + std::to_string(code) + "m";
}

const std::string TOP = "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB";
const std::string BOTTOM = "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC";

// A face at (x, y) whose five interior rows hold the nine bytes given, in
// the contents colour.
std::string face_stream(int x, int y, int color, const char* const rows[5]) {
  // Bold and the white background are set once and hold for the whole face. The frame is blue
  // (34), so every row changes to the contents colour after its left edge and back before its
  // right one. The comparison is byte for byte, so even a colour code that changes nothing must be
  // listed, as before BOTTOM.
  std::string s = sgr(1) + sgr(47) + go(x, y) + sgr(34) + TOP;
  for (int k = 0; k < 5; ++k) {
    s += go(x, y + 1 + k) + "\xBA" + sgr(color) + rows[k] + sgr(34) + "\xBA";
  }
  s += go(x, y + 6) + sgr(34) + BOTTOM;
  return s;
}

struct FaceCase {
  const char* what;
  uint8_t value, suit, mode;
  // SGR numbers and console colours order red and blue differently, and bold adds 8: red is 31 on
  // the line and 4 + 8 = 12 on the console, green is 32 and 10, black is 30 and 8.
  int color;     // SGR of the contents
  int local_fg;  // the console's bright form of it
  const char* rows[5];
};

// Each row is exactly nine bytes, the width between the edges, with the value in the top left and
// bottom right corners. A ten needs two columns there, and mode 1 changes the pip, as the two
// sevens of diamonds show with \x04 and \xFE.
const FaceCase faces[] = {
    {"ace of hearts",
     1,
     SUIT_HEARTS,
     0,
     31,
     12,
     {"A        ", "H        ", "    \x03    ", "        H", "        A"}},
    {"ten of clubs, special mode",
     10,
     SUIT_CLUBS,
     1,
     30,
     8,
     {"10 \xEC \xEC   ", "C  \xEC \xEC   ", "   \xEC \xEC   ",
      "   \xEC \xEC  C", "   \xEC \xEC 10"}},
    {"joker",
     VALUE_JOKER,
     SUIT_JOKER,
     0,
     32,
     10,
     {"JO W W   ", "   I I   ", "    \xE8    ", "   L L   ", "   D D JO"}},
    {"Deuces Wild two of spades",
     VALUE_WILD_DEUCE,
     SUIT_SPADES,
     0,
     30,
     8,
     {"2  W W   ", "S  I I   ", "    2    ", "   L L  S", "   D D  2"}},
    {"seven of diamonds, normal mode",
     7,
     SUIT_DIAMONDS,
     0,
     31,
     12,
     {"7  \x04 \x04   ", "D        ", "   \x04 \x04   ", "    \x04   D",
      "   \x04 \x04  7"}},
    {"seven of diamonds, special mode",
     7,
     SUIT_DIAMONDS,
     1,
     31,
     12,
     {"7  \xFE \xFE   ", "D        ", "   \xFE \xFE   ", "    \xFE   D",
      "   \xFE \xFE  7"}},
    {"queen of spades",
     VALUE_QUEEN,
     SUIT_SPADES,
     0,
     30,
     8,
     {"Q        ", "S  \xDB\xDF\xDB   ", "   \xDB \xDB   ",
      "   \xDB\xDC\xDB  S", "     \xDF  Q"}},
    {"jack of hearts",
     VALUE_JACK,
     SUIT_HEARTS,
     0,
     31,
     12,
     {"J        ", "H  \xDF\xDB\xDF   ", "    \xDB    ", "   \xDC\xDB   H",
      "        J"}},
    {"king of clubs",
     VALUE_KING,
     SUIT_CLUBS,
     1,
     30,
     8,
     {"K        ", "C  \xDB \xDB   ", "   \xDB\xDB    ", "   \xDB \xDB  C",
      "        K"}},
    {"nine of spades, normal mode",
     9,
     SUIT_SPADES,
     0,
     30,
     8,
     {"9  \x06 \x06   ", "S  \x06 \x06   ", "    \x06    ", "   \x06 \x06  S",
      "   \x06 \x06  9"}},
    {"three of clubs",
     3,
     SUIT_CLUBS,
     0,
     30,
     8,
     {"3   \x05    ", "C        ", "    \x05    ", "        C",
      "    \x05   3"}},
};

TEST_F(Table, CardFacesOnTheLineAndTheConsole) {
  for (const FaceCase& c : faces) {
    SCOPED_TRACE(c.what);
    console_init(80, 25);
    sent();
    const int x = card_column(2), y = PLAY_ROW_CARDS;
    draw_card_face(x, y, c.value, c.suit, c.mode);
    EXPECT_EQ(sent(), face_stream(x, y, c.color, c.rows));

    EXPECT_EQ(cells(x, y, 11), TOP);
    EXPECT_EQ(cells(x, y + 6, 11), BOTTOM);
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(cells(x, y + 1 + k, 11),
                std::string("\xBA") + c.rows[k] + "\xBA");
    }
    for (int dy = 0; dy < 7; ++dy) {
      for (int dx = 0; dx < 11; ++dx) {
        const ConsoleCell cell = console_cell(x + dx, y + dy);
        // The interior is five rows by nine columns; the ring around it is the frame, bright blue,
        // 1 + 8 = 9.
        const bool inside = dy >= 1 && dy <= 5 && dx >= 1 && dx <= 9;
        ASSERT_EQ(cell.bg, 7) << dx << "," << dy;
        ASSERT_EQ(cell.fg, inside ? c.local_fg : 9) << dx << "," << dy;
      }
    }
    // Nothing beside the card is touched.
    EXPECT_EQ(console_cell(x - 1, y + 3).ch, ' ');
    EXPECT_EQ(console_cell(x + 11, y + 3).ch, ' ');
  }
}

TEST_F(Table, DrawCardUsesTheCardModeAndEndsOnBlack) {
  const char* normal[5] = {"A        ", "H        ", "    \x03    ",
                           "        H", "        A"};
  const char* special[5] = {"A        ", "H        ", "    \xE9    ",
                            "        H", "        A"};
  play_state.card_mode = 0;
  draw_card(card_column(1), PLAY_ROW_CARDS, VALUE_ACE, SUIT_HEARTS);
  // The stream ends with a black background, so text printed after the card does not continue on
  // white. The two calls also pin the layout: the first card starts at column 9 and the fifth at
  // 61, on row 6.
  EXPECT_EQ(sent(), face_stream(9, 6, 31, normal) + sgr(40));
  play_state.card_mode = 1;
  draw_card(card_column(5), PLAY_ROW_CARDS, VALUE_ACE, SUIT_HEARTS);
  EXPECT_EQ(sent(), face_stream(61, 6, 31, special) + sgr(40));
  EXPECT_EQ(console_bg(), 0);
}

TEST_F(Table, CardBackAndErase) {
  draw_card_back(56, 5);
  // Only the letters change colour: each is wrapped in 33 and a return to 36, while bold and the
  // blue background from the start last to the bottom edge.
  const std::string expected =
      sgr(1) + sgr(44) + sgr(36) + go(56, 5) + TOP +  //
      go(56, 6) + "\xBA " + sgr(33) + "H" + sgr(36) +
      "\xB0\xB2\xB0\xB2\xB0\xB2 \xBA" +                       //
      go(56, 7) + "\xBA \xB0\xB2\xB0\xB2\xB0\xB2\xB0 \xBA" +  //
      go(56, 8) + "\xBA \xB2\xB0\xB2" + sgr(33) + "D" + sgr(36) +
      "\xB2\xB0\xB2 \xBA" +                                   //
      go(56, 9) + "\xBA \xB0\xB2\xB0\xB2\xB0\xB2\xB0 \xBA" +  //
      go(56, 10) + "\xBA \xB2\xB0\xB2\xB0\xB2\xB0" + sgr(33) + "P" + sgr(36) +
      " \xBA" +  //
      go(56, 11) + BOTTOM;
  EXPECT_EQ(sent(), expected);
  EXPECT_EQ(cells(56, 6, 11), "\xBA H\xB0\xB2\xB0\xB2\xB0\xB2 \xBA");
  // The literal is split because D is a hex digit: written in one piece, \xB2D would be read as a
  // single escape.
  EXPECT_EQ(cells(56, 8, 11),
            "\xBA \xB2\xB0\xB2"
            "D\xB2\xB0\xB2 \xBA");
  EXPECT_EQ(cells(56, 10, 11), "\xBA \xB2\xB0\xB2\xB0\xB2\xB0P \xBA");
  // The letters on the diagonal are yellow, the field cyan, all on blue.
  const struct {
    int x, y, fg;
  } spots[] = {{58, 6, 14}, {61, 8, 14},  {64, 10, 14}, {59, 6, 11},
               {56, 5, 11}, {66, 11, 11}, {58, 7, 11}};
  for (const auto& s : spots) {
    EXPECT_EQ(console_cell(s.x, s.y).fg, s.fg) << s.x << "," << s.y;
    EXPECT_EQ(console_cell(s.x, s.y).bg, 1) << s.x << "," << s.y;
  }

  erase_card(56, 5);
  std::string blank = sgr(1) + sgr(40);
  // Spaces are written over exactly eleven columns per row rather than clearing to the end of the
  // line, which would also wipe cards further right.
  for (int k = 0; k < 7; ++k) blank += go(56, 5 + k) + std::string(11, ' ');
  EXPECT_EQ(sent(), blank);
  for (int y = 5; y <= 11; ++y) {
    EXPECT_EQ(cells(56, y, 11), std::string(11, ' ')) << y;
    EXPECT_EQ(console_cell(56, y).bg, 0);
    EXPECT_EQ(console_cell(66, y).bg, 0);
  }
}

TEST_F(Table, TimeLeftColumns) {
  // Whole minutes are shown, rounded down: 99 * 60 + 59 seconds gives 99. One or two digits start
  // at column 40 and three at 39, so the switch comes between 99 and 100 minutes.
  const struct {
    int64_t seconds;
    int column;
    const char* figure;
  } cases[] = {
      {7 * 60 + 30, 40, "7"}, {125 * 60, 39, "125"}, {99 * 60 + 59, 40, "99"},
      {100 * 60, 39, "100"},  {0, 40, "0"},
  };
  // A long figure first, so each case shows the old one is blanked.
  time_end = static_cast<int32_t>(START + 9999 * 60);
  show_time_left();
  sent();
  for (const auto& c : cases) {
    time_end = static_cast<int32_t>(START + c.seconds);
    show_time_left();
    // Nine blanks cover columns 38 to 46 before the figure is placed. No bold code is sent, so the
    // bright yellow (14) checked below depends on bold being on already.
    EXPECT_EQ(sent(),
              sgr(33) + go(38, 3) + "         " + go(c.column, 3) + c.figure);
    std::string row(9, ' ');
    row.replace(static_cast<size_t>(c.column - 38), std::strlen(c.figure),
                c.figure);
    EXPECT_EQ(cells(38, 3, 9), row) << c.figure;
    EXPECT_EQ(console_cell(c.column, 3).fg, 14);
    time_end = static_cast<int32_t>(START + 9999 * 60);
    show_time_left();
    sent();
  }
}

TEST_F(Table, HandResultIsCentredOnRow17) {
  // The name is centred in forty columns from column 20, at 20 + (40 - length) / 2 rounded down:
  // "Two Pair" has 8 characters, giving 36, and the 21 of "Royal Flush with Wild" give 20 + 9 =
  // 29.
  const struct {
    uint8_t rank;
    int column;  // first column of the name
  } cases[] = {
      {HAND_ROYAL_FLUSH_WITH_WILD, 29},
      {HAND_TWO_PAIR, 36},
      {HAND_JACKS_OR_BETTER, 32},
      {HAND_ROYAL_FLUSH, 34},
      {HAND_FLUSH, 37},
      {HAND_FOUR_DEUCES, 34},
  };
  for (const auto& c : cases) {
    // Something already on the row is cleared first.
    door_gotoxy(1, 17);
    door_printf("%s", std::string(79, 'x').c_str());
    sent();
    show_hand_result(c.rank);
    const std::string name = hand_names[c.rank];
    EXPECT_EQ(sent(), sgr(37) + go(1, 17) + "\x1b[K" + go(20, 17) +
                          std::string(static_cast<size_t>(c.column - 20), ' ') +
                          name);
    std::string row =
        std::string(static_cast<size_t>(c.column - 1), ' ') + name;
    row += std::string(80 - row.size(), ' ');
    EXPECT_EQ(row_text(17), row) << name;
    EXPECT_EQ(console_cell(c.column, 17).fg, 15);
  }
  // No category, and a rank outside the table: a blank row.
  for (uint8_t rank : {static_cast<uint8_t>(HAND_NOTHING), uint8_t{200}}) {
    door_gotoxy(1, 17);
    door_printf("old text");
    show_hand_result(rank);
    EXPECT_EQ(row_text(17), std::string(80, ' ')) << int(rank);
  }
}

TEST_F(Table, WagerAndWinnings) {
  // The figure is padded to two characters and starts at column 47; a third digit extends it to
  // the right, as 100 shows.
  const struct {
    uint16_t wager;
    const char* shown;
  } wagers[] = {{5, " 5"}, {20, "20"}, {100, "100"}};
  for (const auto& w : wagers) {
    play_state.wager = w.wager;
    show_wager();
    EXPECT_EQ(sent(), sgr(32) + go(47, 19) + w.shown);
    EXPECT_EQ(cells(47, 19, static_cast<int>(std::strlen(w.shown))), w.shown);
    EXPECT_EQ(console_cell(47, 19).fg, 10);
  }

  door_gotoxy(31, 19);
  door_printf("Player's Wager : ");
  sent();
  show_winnings(30);
  const std::string text = "Player's Winnings, 30";  // 21 characters
  // The same forty columns are used: (40 - 21) / 2 leaves 9 blanks, so the text starts at column
  // 29. Clearing from column 1 removes the wager label printed just before.
  EXPECT_EQ(sent(), sgr(33) + go(1, 19) + "\x1b[K" + go(20, 19) +
                        std::string(9, ' ') + text);
  std::string row = std::string(28, ' ') + text;
  row += std::string(80 - row.size(), ' ');
  EXPECT_EQ(row_text(19), row);

  show_winnings(0);
  EXPECT_NE(row_text(19).find("Player's Winnings, 0"), std::string::npos);
  show_winnings(-5000);
  EXPECT_NE(row_text(19).find("Player's Winnings, -5000"), std::string::npos);
}

TEST_F(Table, PromptKinds) {
  const std::string session =
      "(P)lay, (C)hange Bet, (S)cores, (T)Stats, (O)dds, (Q)uit : ";
  const std::string hold = "(1-5) Hold Card, (D)raw : ";
  const std::string menu = "Please choose an option : ";
  const struct {
    int16_t kind;
    int x;  // cursor column, 0 for none
    const std::string* text;
    int width;
  } cases[] = {
      {PROMPT_SESSION, 1, &session, 80},
      {PROMPT_HOLD, 20, &hold, 40},
      {PROMPT_CLEAR, 1, nullptr, 0},
      {PROMPT_MENU, 20, &menu, 40},
      {0, 0, nullptr, 0},
      {7, 0, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    door_color(0);
    door_gotoxy(1, 22);
    door_printf("%s", std::string(80, '#').c_str());
    door_gotoxy(1, 1);
    sent();
    show_prompt(c.kind);
    std::string expected = sgr(31) + sgr(40);
    // The row starts as all # because a text prompt overwrites only its own columns: the hold
    // prompt leaves 1 to 19 and 53 to 80 alone. Kinds 0 and 7 send just the two colour codes and
    // leave the whole row.
    std::string row(80, '#');
    if (c.x != 0) expected += go(c.x, 22);
    if (c.text) {
      // Centring rounds down: the 59 characters of the session text in 80 columns give 10 blanks,
      // and the 26 of the other two in 40 give 7. A text wider than its field gets none, which
      // also keeps the unsigned subtraction from wrapping.
      const size_t pad = static_cast<size_t>(c.width) > c.text->size()
                             ? (c.width - c.text->size()) / 2
                             : 0;
      expected += std::string(pad, ' ') + *c.text;
      row.replace(static_cast<size_t>(c.x - 1), pad + c.text->size(),
                  std::string(pad, ' ') + *c.text);
    } else if (c.kind == PROMPT_CLEAR) {
      expected += "\x1b[K";
      row = std::string(80, ' ');
    }
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(row_text(22), row);
  }
  // The prompt sets no brightness of its own: after code 0 its red is the
  // dark one, on black.
  show_prompt(PROMPT_SESSION);
  // Column 12 falls inside the text, which starts at 11 after the 10 blanks; bold would make this
  // 12 rather than 4.
  EXPECT_EQ(console_cell(12, 22).fg, 4);
  EXPECT_EQ(console_cell(12, 22).bg, 0);
}

}  // namespace
