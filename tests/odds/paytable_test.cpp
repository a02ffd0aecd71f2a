// The plain text pay-table file.
#include <gtest/gtest.h>

#include <cstring>

#include "fixture.h"

// Feeds pay-table text to odds_parse_paytable and whole files to odds_read_paytable, then checks
// the return value, the filled OddsPayFile and the reason text. A return of 0 means the table was
// taken, and 1 means it was refused with a reason that starts with the line at fault. The file
// reader puts the path in front of that same reason. Categories that the text leaves out must come
// back as 0, and a missing game line as -1.
TEST(OddsPayTable, ReadsCategoriesGameAndComments) {
  OddsPayFile f;
  char reason[200] = "";
  // The sample mixes what a hand-edited file may hold: both line ends, a blank line, indents, a
  // tab, any letter case and a comment after a value.
  const char* text =
      "# a trial table\r\n"
      "\n"
      "  Game   Deuces  # the rules\r\n"
      "royal_flush 800\n"
      "Four_Deuces\t200\n"
      "THREE_OF_A_KIND 1";  // no line end at the end of the file
  ASSERT_EQ(odds_parse_paytable(text, &f, reason, sizeof reason), 0) << reason;
  EXPECT_EQ(f.game_type, GAME_DEUCES_WILD);
  for (int c = 0; c < HAND_RANKS; ++c) {
    int32_t expect = c == HAND_ROYAL_FLUSH       ? 800
                     : c == HAND_FOUR_DEUCES     ? 200
                     : c == HAND_THREE_OF_A_KIND ? 1
                                                 : 0;
    EXPECT_EQ(f.pays[c], expect) << odds_rank_key(c);
  }
  // The same f is passed again, so an empty text has to replace the Deuces game left by the first
  // parse.
  ASSERT_EQ(odds_parse_paytable("", &f, reason, sizeof reason), 0);
  EXPECT_EQ(f.game_type, -1);
}

TEST(OddsPayTable, EveryCategoryHasAKey) {
  for (int c = 0; c < HAND_RANKS; ++c) {
    // The multiplier c + 1 is never 0 and differs for each category, so a key that filled the
    // wrong slot would show.
    std::string line =
        std::string(odds_rank_key(c)) + " " + std::to_string(c + 1) + "\n";
    OddsPayFile f;
    char reason[200];
    ASSERT_EQ(odds_parse_paytable(line.c_str(), &f, reason, sizeof reason), 0)
        << line;
    EXPECT_EQ(f.pays[c], c + 1);
  }
  EXPECT_EQ(odds_rank_key(HAND_RANKS), nullptr);
  struct Game {
    const char* word;
    int game;
  };
  // A game may be named by word in any case or by its number; 4 is one past the last style and
  // gives -1.
  for (Game g : {Game{"draw", 0}, Game{"DOUBLE_UP", 1}, Game{"Wild", 2},
                 Game{"3", 3}, Game{"poker", -1}, Game{"4", -1}})
    EXPECT_EQ(odds_parse_game(g.word), g.game) << g.word;
}

TEST(OddsPayTable, RefusesBrokenLinesWithTheirNumber) {
  struct Case {
    const char* text;
    const char* reason;  // start of the expected reason
  };
  // 32768 is one over the largest multiplier, and the twenty-digit number does not fit in 64 bits,
  // so both must end in the range message and not wrap round.
  const Case cases[] = {
      {"FLUSH 5\nFLUSHES 5\n", "line 2: unknown category"},
      {"FLUSH 5\nflush 6\n", "line 2: FLUSH given twice"},
      {"FLUSH -5\n", "line 1: the multiplier must be"},
      {"FLUSH 32768\n", "line 1: the multiplier must be"},
      {"FLUSH 99999999999999999999\n", "line 1: the multiplier must be"},
      {"FLUSH 5x\n", "line 1: the multiplier must be"},
      {"FLUSH\n", "line 1: expected a name"},
      {"FLUSH 5 6\n", "line 1: expected a name"},
      {"game bingo\n", "line 1: unknown game"},
      {"game draw\ngame wild\n", "line 2: a second game line"},
  };
  for (const Case& c : cases) {
    OddsPayFile f;
    char reason[200] = "";
    EXPECT_EQ(odds_parse_paytable(c.text, &f, reason, sizeof reason), 1)
        << c.text;
    EXPECT_EQ(std::strncmp(reason, c.reason, std::strlen(c.reason)), 0)
        << c.text << " gave: " << reason;
  }
  // The length has to be noticed before the name is looked up, or this would be reported as an
  // unknown category.
  std::string long_line(300, 'A');
  OddsPayFile f;
  char reason[200] = "";
  EXPECT_EQ(odds_parse_paytable(long_line.c_str(), &f, reason, sizeof reason),
            1);
  EXPECT_STREQ(reason, "line 1: too long");
}

TEST(OddsPayTable, ReadsFilesAndRefusesMissingOrBinaryOnes) {
  std::string dir = scratch_dir();
  ASSERT_FALSE(dir.empty());
  OddsPayFile f;
  char reason[400] = "";
  std::string good = dir + "/good.txt";
  write_text(good, "game wild\nFIVE_OF_A_KIND 100\n");
  ASSERT_EQ(odds_read_paytable(good.c_str(), &f, reason, sizeof reason), 0)
      << reason;
  EXPECT_EQ(f.game_type, GAME_WILD_POKER);
  EXPECT_EQ(f.pays[HAND_FIVE_OF_A_KIND], 100);

  std::string binary = dir + "/binary.txt";
  // The length 10 is given because a plain C string would end at the zero byte and leave a valid
  // table.
  write_text(binary, std::string("FLUSH 5\n\0\n", 10));
  EXPECT_EQ(odds_read_paytable(binary.c_str(), &f, reason, sizeof reason), 1);
  EXPECT_NE(std::strstr(reason, "not a text file"), nullptr) << reason;

  std::string bad = dir + "/bad.txt";
  write_text(bad, "FLUSH 5\nSTRAIGHT four\n");
  EXPECT_EQ(odds_read_paytable(bad.c_str(), &f, reason, sizeof reason), 1);
  EXPECT_EQ(std::string(reason), bad +
                                     ": line 2: the multiplier must be a "
                                     "whole number from 0 to 32767");

  std::string missing = dir + "/missing.txt";
  EXPECT_EQ(odds_read_paytable(missing.c_str(), &f, reason, sizeof reason), 1);
  EXPECT_EQ(std::string(reason), "cannot open " + missing);
  // rmdir removes only an empty directory, so the three written files go first.
  for (const std::string& p : {good, binary, bad}) std::remove(p.c_str());
  rmdir(dir.c_str());
}
