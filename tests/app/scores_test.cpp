// The score screens as the caller receives them: the statistics screen of
// a fresh and of a full record, the top-scores places, the odds rows of
// every game type, the colours of profits, and the one key each waits for.
#include "app/screens.h"
#include "records/records_fixture.h"

namespace {

using namespace records_test;

// Queues keystrokes, calls a screen function and compares what the door sent with text built by
// hand. The screens draw on the globals game_data and play_state, which a test loads or fills
// before the call. keys() has to come before the call as well, since a screen ends by waiting for
// a key. The output is then checked either whole, through sent(), or line by line, through
// shown_lines(), which also gives the colour of a line.
class ScoresTest : public ScreenTest {
 protected:
  // The next key the door would read: proves a screen took exactly one.
  uint8_t next_key() {
    // Starting from 0 keeps a read that fills in nothing from passing for the 'Z' that the tests
    // expect.
    uint8_t key = 0;
    door_getkey(&key);
    return key;
  }
};

// Pads on the left only, by half the free columns of an 80-column line, rounded down: the 13
// characters of "HoldDraw V1.0" get (80 - 13) / 2 = 33 spaces. The size is cast to int before the
// subtraction so that text wider than 80 gives a negative pad, which becomes no pad, and not a
// huge unsigned one.
std::string centred(const std::string& text) {
  int pad = (80 - static_cast<int>(text.size())) / 2;
  return std::string(pad > 0 ? pad : 0, ' ') + text;
}

// Cursor to the top left, then erase to the end of the screen; in this order the pair clears the
// whole display.
const char CLS[] = "\x1b[H\x1b[J";

// Both screens are compared byte for byte here, which also pins the headings that later tests
// skip. Sections without a record holder are left out, while the month's profit appears even at 0.
TEST_F(ScoresTest, FreshRecordShowsOnlyHeadingCreditMonthAndKeyLine) {
  load_game_data();  // no file: a new record for March
  // 'x' answers the prompt and 'Z' must still be waiting afterwards; a screen that took two keys
  // would use it up.
  keys("xZ");
  show_statistics();
  std::string expect =
      std::string(CLS) + "\x1b[33m\n\r" + centred("HoldDraw V1.0") +
      "\n\r\x1b[34m" + centred("Free Software, HoldDraw Project") +
      "\n\r\n\r\x1b[33m" + centred("BBS Profit for March.") + "\n\r\x1b[33m" +
      centred("    0 minutes") + "\n\r\n\r\x1b[31m" +
      centred("Press Any Key To Continue");
  EXPECT_EQ(sent(), expect);
  EXPECT_EQ(next_key(), 'Z');

  // The first 'Z' was used up by next_key(), so the queue is filled anew. The text expected below
  // starts again at the clear sequence, because sent() gives just what was sent since it was last
  // called.
  keys("xZ");
  show_top_scores();
  expect = std::string(CLS) + "\x1b[33m\n\r" + centred("HoldDraw V1.0") +
           "\n\r\x1b[34m" + centred("Free Software, HoldDraw Project") +
           "\n\r\x1b[37m" +
           "      Position   Name                  Winnings    Date          "
           "Game\n\r\n\r\x1b[33m" +
           centred("Top 5 Scores for the month of March") + "\n\r\x1b[33m\n\r" +
           centred("Worst 5 Scores for the month of March") + "\n\r\x1b[31m" +
           centred("Press Any Key To Continue");
  EXPECT_EQ(sent(), expect);
  EXPECT_EQ(next_key(), 'Z');
}

// Gives each kind of record its own date and profit, so a mixed-up field shows in the output.
// Months count from 0 and years from 1900: month 2 with year 126 reads March 2026, and table_month
// 10 reads November. The places of the top and worst tables are left alone; tests that need them
// fill them afterwards.
void fill_record() {
  game_data.version = 1;
  game_data.table_month = 10;
  game_data.month_profit = -7;
  set_text(game_data.best_ever_name, SCORE_NAME_SIZE, "Test Caller");
  game_data.best_ever_profit = 25;
  set_text(game_data.best_ever_date, SCORE_DATE_SIZE, " 9:05, 10th");
  game_data.best_ever_month = 2;
  game_data.best_ever_year = 126;
  game_data.best_ever_game = GAME_DEUCES_WILD;
  // At 25 characters this name is wider than the 20 columns that shorter names are right-aligned
  // in; it must come out whole and push the rest along.
  set_text(game_data.worst_ever_name, SCORE_NAME_SIZE,
           "A Name Longer Than Twenty");
  game_data.worst_ever_profit = -140;
  set_text(game_data.worst_ever_date, SCORE_DATE_SIZE, "23:59, 31st");
  game_data.worst_ever_month = 11;
  game_data.worst_ever_year = 99;
  game_data.worst_ever_game = GAME_DRAW_POKER;
  set_text(game_data.royal_name, SCORE_NAME_SIZE, "F-Lucky");
  set_text(game_data.royal_date, SCORE_DATE_SIZE, " 7:03, 22nd");
  game_data.royal_month = 0;
  game_data.royal_year = 125;
  game_data.royal_game = GAME_WILD_POKER;
}

TEST_F(ScoresTest, StatisticsShowEveryRecordInItsProfitColour) {
  fill_record();
  // Hands were played but the profit is 0, so the session lines must appear, in the colour for
  // breaking even.
  play_state.session_hands = 3;
  play_state.session_profit = 0;
  keys("x");
  show_statistics();
  std::vector<ShownLine> lines = shown_lines(sent());
  struct Want {
    int color;
    std::string text;
  };
  // Colours are the ANSI codes 31 red, 32 green, 33 yellow and 34 blue. A 0 stands beside blank
  // lines, whose colour is not compared.
  const Want want[] = {
      {0, ""},
      {33, centred("HoldDraw V1.0")},
      {34, centred("Free Software, HoldDraw Project")},
      {0, ""},
      {33, centred("Top Player of All Time")},
      {32, centred("         Test Caller,    25 minutes,  9:05, 10th March "
                   "2026, Deuces Wild")},
      {0, ""},
      {33, centred("Worst Player of All Time")},
      {31, centred("A Name Longer Than Twenty,  -140 minutes, 23:59, 31st "
                   "December 1999, Draw Poker")},
      {0, ""},
      {33, centred("Last Player to Achieve a Royal Flush")},
      {32, centred("             F-Lucky,  7:03, 22nd January 2025, Wild "
                   "Poker")},
      {0, ""},
      {33, centred("Your Profit for this session.")},
      {33, centred("    0 minutes")},
      {0, ""},
      {33, centred("BBS Profit for November.")},
      {31, centred("   -7 minutes")},
      {0, ""},
      {31, centred("Press Any Key To Continue")},
  };
  // Stops the test on a different line count, since the loop could otherwise index past the end of
  // want.
  ASSERT_EQ(lines.size(), std::size(want));
  for (size_t i = 0; i < lines.size(); i++) {
    EXPECT_EQ(lines[i].text, want[i].text) << "line " << i;
    if (!want[i].text.empty()) {
      EXPECT_EQ(lines[i].color, want[i].color) << i;
    }
  }
  // From the main menu (no hand in the session) the session lines vanish.
  play_state.session_hands = 0;
  // A profit without a hand: the count of hands, not the amount, must decide whether the session
  // lines show.
  play_state.session_profit = 5;
  keys("x");
  show_statistics();
  EXPECT_EQ(sent().find("Your Profit"), std::string::npos);
}

// 1, 0 and -1 lie at the borders between green, yellow and red; the larger amounts show that size
// makes no difference.
TEST_F(ScoresTest, ProfitColours) {
  const struct {
    int32_t profit;
    int color;
  } cases[] = {{1, 32}, {500, 32}, {0, 33}, {-1, 31}, {-900, 31}};
  for (const auto& c : cases) EXPECT_EQ(profit_color(c.profit), c.color);
}

TEST_F(ScoresTest, TopScoresShowTheFirstFivePlacesOfBothTables) {
  fill_record();
  // Seven places are filled but five may be shown, so the rows for -4 and -5 must be missing. The
  // first five amounts cross zero to bring out all three colours in one table.
  const int32_t best[] = {40, 12, 0, -2, -3, -4, -5};
  for (int i = 0; i < 7; i++) {
    set_text(
        game_data.top_name[i], SCORE_NAME_SIZE,
        i == 1 ? "F-Test Caller" : ("Player " + std::to_string(i)).c_str());
    game_data.top_profit[i] = best[i];
    set_text(game_data.top_date[i], SCORE_DATE_SIZE, " 9:05, 10th");
    // The remainder runs through the four games and starts over: index 4 gives 4 % 4 = 0, so the
    // fifth place is Draw Poker again.
    game_data.top_game[i] = static_cast<uint8_t>(i % GAME_TYPES);
  }
  // With one place filled, the worst table must print one row; places without a name produce none.
  set_text(game_data.worst_name[0], SCORE_NAME_SIZE, "Player 6");
  game_data.worst_profit[0] = -5;
  set_text(game_data.worst_date[0], SCORE_DATE_SIZE, "10:00,  1st");
  keys("x");
  show_top_scores();
  std::vector<ShownLine> lines = shown_lines(sent());
  const ShownLine want[] = {
      {33, centred("Top 5 Scores for the month of November")},
      {32,
       "          1      Player 0                 40      9:05, 10th  "
       "Draw Poker"},
      {32,
       "          2      F-Test Caller            12      9:05, 10th  "
       "Double Up"},
      {33,
       "          3      Player 2                  0      9:05, 10th  "
       "Wild Poker"},
      {31,
       "          4      Player 3                 -2      9:05, 10th  "
       "Deuces Wild"},
      {31,
       "          5      Player 4                 -3      9:05, 10th  "
       "Draw Poker"},
      {0, ""},
      {33, centred("Worst 5 Scores for the month of November")},
      {31,
       "          1      Player 6                 -5     10:00,  1st  "
       "Draw Poker"},
      {31, centred("Press Any Key To Continue")},
  };
  // The first five lines, a blank, two titles, the column heading and another blank, are skipped;
  // want starts at index 5.
  ASSERT_EQ(lines.size(), 5 + std::size(want));
  for (size_t i = 0; i < std::size(want); i++) {
    EXPECT_EQ(lines[5 + i].text, want[i].text) << "line " << 5 + i;
    if (!want[i].text.empty()) {
      EXPECT_EQ(lines[5 + i].color, want[i].color) << 5 + i;
    }
  }
}

// A place without a name is passed over and does not end the list. Players 1 and 2 keep the place
// numbers 2 and 3 of their slots instead of moving up.
TEST_F(ScoresTest, TopScoresShowFilledPlacesAfterAnEmptyFirstPlace) {
  fill_record();
  for (int i : {1, 2}) {
    set_text(game_data.top_name[i], SCORE_NAME_SIZE,
             ("Player " + std::to_string(i)).c_str());
    game_data.top_profit[i] = 10 - i;
    set_text(game_data.top_date[i], SCORE_DATE_SIZE, " 9:05, 10th");
    game_data.top_game[i] = GAME_DRAW_POKER;
  }
  keys("x");
  show_top_scores();
  std::vector<ShownLine> lines = shown_lines(sent());
  const std::string want[] = {
      centred("Top 5 Scores for the month of November"),
      "          2      Player 1                  9      9:05, 10th  Draw "
      "Poker",
      "          3      Player 2                  8      9:05, 10th  Draw "
      "Poker",
      "",
      centred("Worst 5 Scores for the month of November"),
      centred("Press Any Key To Continue"),
  };
  ASSERT_EQ(lines.size(), 5 + std::size(want));
  for (size_t i = 0; i < std::size(want); i++)
    EXPECT_EQ(lines[5 + i].text, want[i]) << "line " << 5 + i;
}

// pays is the return on a bet of one minute; the screen's other columns are its multiples up to
// five.
struct OddsRow {
  const char* hand;
  int pays;
};

struct OddsCase {
  int game;
  const char* name;
  std::vector<OddsRow> rows;
};

TEST_F(ScoresTest, OddsScreenOfEveryGameType) {
  // Games 0 and 1 share this table, so their screens differ in the name alone.
  const std::vector<OddsRow> draw = {
      {"Royal Flush", 250},   {"Straight Flush", 50}, {"Four of a Kind", 25},
      {"Full House", 6},      {"Flush", 5},           {"Straight", 4},
      {"Three of a Kind", 3}, {"Two Pair", 2},        {"Jacks or Better", 1}};
  const OddsCase cases[] = {
      {0, "Draw Poker", draw},
      {1, "Double Up", draw},
      {2,
       "Wild Poker",
       {{"Royal Flush", 500},
        {"Five of a Kind", 100},
        {"Straight Flush", 50},
        {"Four of a Kind", 25},
        {"Full House", 6},
        {"Flush", 5},
        {"Straight", 3},
        {"Three of a Kind", 2},
        {"Two Pair", 1}}},
      {3,
       "Deuces Wild",
       {{"Royal Flush", 250},
        {"Four Deuces", 200},
        {"Royal Flush with Wild", 25},
        {"Five of a Kind", 15},
        {"Straight Flush", 10},
        {"Four of a Kind", 4},
        {"Full House", 3},
        {"Flush", 2},
        {"Straight", 2},
        {"Three of a Kind", 1}}},
  };
  for (const OddsCase& c : cases) {
    SCOPED_TRACE(c.name);
    keys("xZ");
    show_odds(c.game);
    std::string expect =
        std::string(CLS) + "\x1b[32m\n\r" +
        centred("HoldDraw Project -=- HoldDraw V1.0") + "\n\r\n\r\x1b[33m" +
        centred(std::string("Betting Returns for ") + c.name) +
        "\n\r\n\r\x1b[32m" +
        "  Minutes Bet                   1        2        3        4        "
        "5\n\r\n\r";
    for (const OddsRow& r : c.rows) {
      char row[200];
      // The largest figure, 5 * 500 = 2500 for the Wild Poker royal, still fits the four-digit
      // width, so the columns stay aligned.
      std::snprintf(row, sizeof row,
                    "\x1b[32m  %-25s\x1b[33m  %4d     %4d     %4d     %4d     "
                    "%4d\n\r",
                    r.hand, r.pays, 2 * r.pays, 3 * r.pays, 4 * r.pays,
                    5 * r.pays);
      expect += row;
    }
    // This prompt ends in a full stop, which the other two screens do not have.
    expect += "\n\r\x1b[31m" + centred("Press Any Key To Continue.");
    EXPECT_EQ(sent(), expect);
    EXPECT_EQ(next_key(), 'Z');
  }
}

// A number out of range must turn into an empty name while the text around it is still printed.
TEST_F(ScoresTest, DamagedMonthAndGameNumbersShowNoName) {
  fill_record();
  game_data.table_month = 40;
  game_data.best_ever_game = 200;
  keys("x");
  show_statistics();
  std::string out = sent();
  EXPECT_NE(out.find("BBS Profit for ."), std::string::npos);
  // The line end directly after the comma and space proves that nothing was printed for game 200.
  EXPECT_NE(out.find("March 2026, \n\r"), std::string::npos);
  // Checks both sides of the limits: months run from 0 to 11 and games end at 3.
  EXPECT_STREQ(month_name(-1), "");
  EXPECT_STREQ(month_name(12), "");
  EXPECT_STREQ(month_name(0), "January");
  EXPECT_STREQ(month_name(11), "December");
  EXPECT_STREQ(game_name(4), "");
  EXPECT_STREQ(game_name(3), "Deuces Wild");
}

}  // namespace
