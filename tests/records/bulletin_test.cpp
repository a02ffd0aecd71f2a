// The score bulletins: the plain file and the ANSI file byte for byte, the
// rows of both tables, empty tables, long names, and a bulletin that cannot
// be written leaving the other one whole.
#include "records_fixture.h"

namespace {

using namespace records_test;

class BulletinTest : public RecordsTest {
 protected:
  std::string plain() { return read_file(settings.ascii_score_path); }
  std::string ansi() { return read_file(settings.ansi_score_path); }
};

// DOS text mode: every LF of the text is stored as CR LF.
std::string dos(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

void add_entry(int best, int slot, const char* name, int32_t profit,
               const char* date, uint8_t game) {
  set_text(best ? game_data.top_name[slot] : game_data.worst_name[slot],
           SCORE_NAME_SIZE, name);
  set_text(best ? game_data.top_date[slot] : game_data.worst_date[slot],
           SCORE_DATE_SIZE, date);
  if (best) {
    game_data.top_profit[slot] = profit;
    game_data.top_game[slot] = game;
  } else {
    game_data.worst_profit[slot] = profit;
    game_data.worst_game[slot] = game;
  }
}

const char TITLE[] = "\n\r                           HoldDraw V1.0\n\r";
const char CREDIT[] = "              Free Software, HoldDraw Project\n\r";
const char COLUMNS[] =
    "      Position   Name                  Winnings    Date\n\r\n\r";

TEST_F(BulletinTest, PlainFileHoldsBothTablesWithoutEscapes) {
  game_data.table_month = 2;
  add_entry(1, 0, "Test Caller", 25, " 9:05, 10th", GAME_DEUCES_WILD);
  add_entry(1, 1, "Second", 0, "10:00,  1st", GAME_DRAW_POKER);
  add_entry(0, 0, "Second", 0, "10:00,  1st", GAME_DRAW_POKER);
  write_bulletins();

  std::string expect = dos(
      std::string("\f\n\r") + TITLE + CREDIT + COLUMNS +
      "                   Top 5 Scores for the month of March\n\r"
      "          1      Test Caller              25      9:05, 10th  Deuces "
      "Wild\n\r"
      "          2      Second                    0     10:00,  1st  Draw "
      "Poker\n\r"
      "\n\r                  Worst 5 Scores for the month of March\n\r"
      "          1      Second                    0     10:00,  1st  Draw "
      "Poker\n\r");
  std::string got = plain();
  EXPECT_EQ(got, expect);
  EXPECT_EQ(got.substr(0, 7 + 27),
            std::string("\x0c\x0d\x0a\x0d\x0d\x0a\x0d") + std::string(27, ' '));
  EXPECT_EQ(got.find('\x1b'), std::string::npos);
}

TEST_F(BulletinTest, AnsiFileColoursRowsByProfit) {
  game_data.table_month = 11;
  add_entry(1, 0, "Up", 25, " 9:05, 10th", GAME_DEUCES_WILD);
  add_entry(1, 1, "Even", 0, " 9:06, 10th", GAME_DOUBLE_UP);
  add_entry(1, 2, "Down", -4, " 9:07, 10th", GAME_WILD_POKER);
  add_entry(0, 0, "Down", -4, " 9:07, 10th", GAME_WILD_POKER);
  write_bulletins();

  std::string expect = dos(
      std::string("\x1b[0;40m\x1b[H\x1b[J\n\r") + "\x1b[1;33m" + TITLE +
      "\x1b[34m" + CREDIT + "\x1b[37m" + COLUMNS + "\x1b[33m" +
      "                   Top 5 Scores for the month of December\n\r" +
      "\x1b[32m" +
      "          1      Up                       25      9:05, 10th  Deuces "
      "Wild\n\r" +
      "\x1b[33m" +
      "          2      Even                      0      9:06, 10th  Double "
      "Up\n\r" +
      "\x1b[31m" +
      "          3      Down                     -4      9:07, 10th  Wild "
      "Poker\n\r" +
      "\x1b[33m" +
      "\n\r                  Worst 5 Scores for the month of December\n\r" +
      "\x1b[31m" +
      "          1      Down                     -4      9:07, 10th  Wild "
      "Poker\n\r" +
      "\x1b[31m\x1b[0;37m");
  std::string got = ansi();
  EXPECT_EQ(got, expect);
  EXPECT_EQ(got.substr(0, 16), "\x1b[0;40m\x1b[H\x1b[J\r\n\r");
  EXPECT_EQ(got.substr(got.size() - 12), "\x1b[31m\x1b[0;37m");
}

TEST_F(BulletinTest, EmptyTablesGiveBothHeadingsOnly) {
  game_data.table_month = 0;
  write_bulletins();
  std::string expect =
      dos(std::string("\f\n\r") + TITLE + CREDIT + COLUMNS +
          "                   Top 5 Scores for the month of January\n\r"
          "\n\r                  Worst 5 Scores for the month of January\n\r");
  EXPECT_EQ(plain(), expect);
}

TEST_F(BulletinTest, OnlyTheFirstFivePlacesAndLongNamesWhole) {
  game_data.table_month = 5;
  for (int i = 0; i < SCORE_SLOTS; i++)
    add_entry(1, i, i == 0 ? "A Name Of Thirty One Characters" : "Row", 50 - i,
              " 1:00,  1st", GAME_DRAW_POKER);
  write_bulletins();
  std::string got = plain();
  EXPECT_NE(got.find(dos("          1      A Name Of Thirty One Characters  "
                         "   50      1:00,  1st  Draw Poker\n\r")),
            std::string::npos);
  EXPECT_NE(got.find("          5      Row"), std::string::npos);
  EXPECT_EQ(got.find("          6      "), std::string::npos);
}

TEST_F(BulletinTest, AnEmptyFirstPlaceStillShowsTheFilledPlacesAfterIt) {
  game_data.table_month = 3;
  add_entry(1, 1, "Second", 12, " 9:05, 10th", GAME_DRAW_POKER);
  add_entry(1, 2, "Third", 4, " 9:06, 10th", GAME_WILD_POKER);
  add_entry(0, 4, "Fifth", -9, " 9:07, 10th", GAME_DOUBLE_UP);
  write_bulletins();
  std::string expect = dos(
      std::string("\f\n\r") + TITLE + CREDIT + COLUMNS +
      "                   Top 5 Scores for the month of April\n\r"
      "          2      Second                   12      9:05, 10th  Draw "
      "Poker\n\r"
      "          3      Third                     4      9:06, 10th  Wild "
      "Poker\n\r"
      "\n\r                  Worst 5 Scores for the month of April\n\r"
      "          5      Fifth                    -9      9:07, 10th  Double "
      "Up\n\r");
  EXPECT_EQ(plain(), expect);
}

TEST_F(BulletinTest, AnUnwritableAnsiPathStillLeavesACompletePlainFile) {
  game_data.table_month = 2;
  add_entry(1, 0, "Test Caller", 25, " 9:05, 10th", GAME_DEUCES_WILD);
  std::snprintf(settings.ansi_score_path, sizeof settings.ansi_score_path,
                "%s/missing/HOLDDRAW.ANS", dir_.c_str());
  write_bulletins();
  std::string got = plain();
  EXPECT_NE(got.find("Worst 5 Scores for the month of March"),
            std::string::npos);
  EXPECT_EQ(got.substr(got.size() - 3), "\r\n\r");
  EXPECT_FALSE(file_exists(settings.ansi_score_path));
  // And the other way round.
  std::remove(settings.ascii_score_path);
  std::snprintf(settings.ansi_score_path, sizeof settings.ansi_score_path,
                "%s/HOLDDRAW.ANS", dir_.c_str());
  std::snprintf(settings.ascii_score_path, sizeof settings.ascii_score_path,
                "%s/missing/HOLDDRAW.ASC", dir_.c_str());
  write_bulletins();
  EXPECT_EQ(ansi().substr(ansi().size() - 12), "\x1b[31m\x1b[0;37m");
}

TEST_F(BulletinTest, RewritingReplacesTheOldBulletinAndLeavesNoTemporaryFile) {
  write_file(settings.ascii_score_path, std::string(5000, 'x'));
  game_data.table_month = 2;
  write_bulletins();
  std::string got = plain();
  EXPECT_EQ(got.find('x'), std::string::npos);
  EXPECT_EQ(got.substr(0, 4), "\f\r\n\r");
  for (const std::string& name : dir_files(dir_))
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(BulletinTest, ControlBytesInStoredNamesAreShownAsSpaces) {
  game_data.table_month = 2;
  add_entry(1, 0, "Bad\x1b[2JName", 1, " 9:05, 10th", GAME_DRAW_POKER);
  write_bulletins();
  EXPECT_EQ(ansi().find("\x1b[2J"), std::string::npos);
  EXPECT_NE(plain().find("Bad [2JName"), std::string::npos);
}

}  // namespace
