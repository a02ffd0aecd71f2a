// Pay-table files: the parser (categories, the game line, comments and
// every refusal with its line), the checks that a row is one the door can
// pay, the table of categories each game makes held to every hand of its
// deck, and the house's row set and reset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "poker/poker.h"

namespace {

int parse(const std::string& text, PayFile* f, PayFileError* e) {
  return parse_pay_file(text.data(), text.size(), f, e);
}

TEST(PayFile, ReadsCategoriesGameAndComments) {
  PayFile f;
  PayFileError e;
  const std::string text =
      "# a trial table\r\n"
      "\n"
      "  Game   Deuces  # the rules\r\n"
      "royal_flush 800\n"
      "Four_Deuces\t200\n"
      "THREE_OF_A_KIND 1";  // no line end at the end of the file
  ASSERT_EQ(parse(text, &f, &e), 0) << e.reason;
  EXPECT_EQ(f.game_type, GAME_DEUCES_WILD);
  EXPECT_EQ(f.game_line, 3);
  for (int c = 0; c < HAND_RANKS; ++c) {
    int32_t expect = c == HAND_ROYAL_FLUSH       ? 800
                     : c == HAND_FOUR_DEUCES     ? 200
                     : c == HAND_THREE_OF_A_KIND ? 1
                                                 : 0;
    EXPECT_EQ(f.pays[c], expect) << pay_rank_key(c);
  }
  EXPECT_EQ(f.lines[HAND_ROYAL_FLUSH], 4);
  EXPECT_EQ(f.lines[HAND_THREE_OF_A_KIND], 6);
  EXPECT_EQ(f.lines[HAND_FLUSH], 0);
  ASSERT_EQ(parse("", &f, &e), 0);
  EXPECT_EQ(f.game_type, -1);
}

TEST(PayFile, EveryCategoryAndGameHasAWord) {
  for (int c = 0; c < HAND_RANKS; ++c) {
    std::string line =
        std::string(pay_rank_key(c)) + " " + std::to_string(c + 1) + "\n";
    PayFile f;
    PayFileError e;
    ASSERT_EQ(parse(line, &f, &e), 0) << line;
    EXPECT_EQ(f.pays[c], c + 1);
  }
  EXPECT_EQ(pay_rank_key(HAND_RANKS), nullptr);
  EXPECT_EQ(pay_rank_key(-1), nullptr);
  struct Game {
    const char* word;
    int game;
  };
  for (Game g : {Game{"draw", 0}, Game{"DOUBLE_UP", 1}, Game{"Wild", 2},
                 Game{"3", 3}, Game{"poker", -1}, Game{"4", -1}})
    EXPECT_EQ(pay_game_word(g.word), g.game) << g.word;
}

TEST(PayFile, RefusesBrokenLinesWithTheirNumber) {
  struct Case {
    std::string text;
    int line;
    const char* reason;  // start of the expected reason
  };
  const Case cases[] = {
      {"FLUSH 5\nFLUSHES 5\n", 2, "unknown category \"FLUSHES\""},
      {"FLUSH 5\nflush 6\n", 2, "FLUSH given twice"},
      {"FLUSH -5\n", 1, "the multiplier must be"},
      {"FLUSH 32768\n", 1, "the multiplier must be"},
      {"FLUSH 99999999999999999999\n", 1, "the multiplier must be"},
      {"FLUSH 5x\n", 1, "the multiplier must be"},
      {"\n\nFLUSH\n", 3, "expected a name"},
      {"FLUSH 5 6\n", 1, "expected a name"},
      {"game bingo\n", 1, "unknown game"},
      {"game draw\ngame wild\n", 2, "a second game line"},
      {"FLUSH 5\n" + std::string(300, 'A') + "\n", 2, "too long"},
      {std::string("FLUSH 5\nSTRAIGHT 4\0\n", 20), 2, "not text"},
  };
  for (const Case& c : cases) {
    PayFile f;
    PayFileError e;
    EXPECT_EQ(parse(c.text, &f, &e), 1) << c.text;
    EXPECT_EQ(e.line, c.line) << c.text;
    EXPECT_EQ(std::strncmp(e.reason, c.reason, std::strlen(c.reason)), 0)
        << c.text << " gave: " << e.reason;
  }
  // The longest line that fits is still read.
  PayFile f;
  PayFileError e;
  std::string fits = "FLUSH 5" + std::string(PAY_LINE_MAX - 8, ' ');
  EXPECT_EQ(parse(fits, &f, &e), 0) << e.reason;
  EXPECT_EQ(f.pays[HAND_FLUSH], 5);
}

// A file of one category line (after a game line when game >= 0).
PayFile one_line_file(int game, const char* line) {
  std::string text = game >= 0 ? "# house rules\ngame " + std::to_string(game) +
                                     "\n" + line + "\n"
                               : std::string(line) + "\n";
  PayFile f;
  PayFileError e;
  EXPECT_EQ(parse(text, &f, &e), 0) << e.reason;
  return f;
}

TEST(PayFile, TheDoorRefusesRowsItCannotPay) {
  struct Case {
    uint16_t game;
    int game_line;  // -1: the file has none
    const char* line;
    int max_bet;
    int refused_line;  // 0: accepted
    const char* reason;
  };
  const Case cases[] = {
      {GAME_DRAW_POKER, 0, "ROYAL_FLUSH 800", 100, 0, ""},
      {GAME_DRAW_POKER, -1, "ROYAL_FLUSH 32767", 100, 0, ""},
      {GAME_DRAW_POKER, 1, "ROYAL_FLUSH 800", 10, 2,
       "a game line for Double Up, not Draw Poker"},
      {GAME_DOUBLE_UP, 0, "FLUSH 5", 10, 2,
       "a game line for Draw Poker, not Double Up"},
      {GAME_DRAW_POKER, -1, "FIVE_OF_A_KIND 100", 10, 1,
       "FIVE_OF_A_KIND is never made in Draw Poker"},
      {GAME_DOUBLE_UP, -1, "FOUR_DEUCES 100", 10, 1,
       "FOUR_DEUCES is never made in Double Up"},
      {GAME_WILD_POKER, 2, "JACKS_OR_BETTER 1", 10, 3,
       "JACKS_OR_BETTER is never made in Wild Poker"},
      {GAME_WILD_POKER, 2, "ROYAL_FLUSH_WITH_WILD 50", 10, 3,
       "ROYAL_FLUSH_WITH_WILD is never made in Wild Poker"},
      {GAME_DEUCES_WILD, 3, "TWO_PAIR 1", 10, 3,
       "TWO_PAIR is never made in Deuces Wild"},
      {GAME_DEUCES_WILD, 3, "NOTHING 1", 10, 3, "NOTHING cannot pay"},
      // Zero is no pay: a category the game never makes may say so.
      {GAME_DEUCES_WILD, 3, "TWO_PAIR 0", 10, 0, ""},
      // The most one hand may add: 32767 x 100 x 2 (Double Up) x 60 s
      // fits 32 bits; a wager a thousand times as large would not.
      {GAME_DOUBLE_UP, 1, "ROYAL_FLUSH 32767", 100, 0, ""},
      {GAME_DOUBLE_UP, 1, "ROYAL_FLUSH 32767", 1000, 3,
       "ROYAL_FLUSH 32767 at a wager of 1000 is more than one hand can pay"},
      {GAME_DRAW_POKER, 0, "ROYAL_FLUSH 32767", 1093, 3,
       "ROYAL_FLUSH 32767 at a wager of 1093 is more than"},
      {GAME_DRAW_POKER, 0, "ROYAL_FLUSH 32767", 1092, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    PayFile f = one_line_file(c.game_line, c.line);
    PayFileError e;
    EXPECT_EQ(check_pay_file(&f, c.game, c.max_bet, &e), c.refused_line != 0);
    EXPECT_EQ(e.line, c.refused_line);
    EXPECT_EQ(std::strncmp(e.reason, c.reason, std::strlen(c.reason)), 0)
        << e.reason;
  }
}

// The categories a game may pay are exactly those some hand of its deck
// makes.
TEST(PayFile, CategoriesMadeAreThoseOfEveryHandOfTheDeck) {
  for (uint16_t game = 0; game < GAME_TYPES; ++game) {
    SCOPED_TRACE(game_type_names[game]);
    Deck deck{};
    build_deck(&deck, game);
    bool made[HAND_RANKS] = {};
    const int n = deck.count;
    Hand h{};
    for (int a = 0; a < n; ++a)
      for (int b = a + 1; b < n; ++b)
        for (int c = b + 1; c < n; ++c)
          for (int d = c + 1; d < n; ++d)
            for (int e = d + 1; e < n; ++e) {
              const int at[5] = {a, b, c, d, e};
              for (int p = 0; p < 5; ++p) {
                h.values[p + 1] = deck.values[at[p]];
                h.suits[p + 1] = deck.suits[at[p]];
              }
              made[evaluate_hand(&h, game)] = true;
            }
    for (int r = 0; r < HAND_RANKS; ++r)
      EXPECT_EQ(pay_rank_made(game, r), made[r] ? 1 : 0) << hand_names[r];
  }
  EXPECT_EQ(pay_rank_made(GAME_TYPES, HAND_FLUSH), 0);
}

TEST(PayFile, TheHousePaysTheRowItWasGivenUntilReset) {
  int32_t row[HAND_RANKS] = {0, 0, 0, 1, 2, 3, 4, 5, 9, 16, 20, 400, 800};
  set_house_pays(GAME_DEUCES_WILD, row);
  for (int r = 0; r < HAND_RANKS; ++r) {
    EXPECT_EQ(pay_multiplier(GAME_DEUCES_WILD, static_cast<uint8_t>(r)),
              row[r]);
    // The other games and the built-in table stay as they were.
    EXPECT_EQ(pay_multiplier(GAME_WILD_POKER, static_cast<uint8_t>(r)),
              pay_table[GAME_WILD_POKER][r]);
  }
  EXPECT_EQ(pay_table[GAME_DEUCES_WILD][HAND_ROYAL_FLUSH], 250);
  house_pays_reset();
  for (int g = 0; g < GAME_TYPES; ++g)
    for (int r = 0; r < HAND_RANKS; ++r)
      EXPECT_EQ(
          pay_multiplier(static_cast<uint16_t>(g), static_cast<uint8_t>(r)),
          pay_table[g][r]);
}

}  // namespace
