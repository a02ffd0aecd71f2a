// The rank keys the tables are built from, held to the door's evaluate_hand
// on every hand of every game style.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.h"

TEST(OddsKeys, EveryHandOfEveryGameRanksAsEvaluateHandRanksIt) {
  // The category table is the rank keys' work; every entry must be what
  // the door itself says of that hand.  The keys cannot tell suits apart,
  // so this also proves that the door ranks suit-renamed hands alike.
  for (uint16_t g = 0; g < GAME_TYPES; ++g) {
    const OddsTables& t = game_tables(g);
    Deck deck{};
    build_deck(&deck, g);
    ASSERT_EQ(deck.count, t.deck_size);
    uint8_t h[5];
    uint32_t r = 0;
    uint64_t wrong = 0;
    for (h[4] = 4; h[4] < t.deck_size; ++h[4])
      for (h[3] = 3; h[3] < h[4]; ++h[3])
        for (h[2] = 2; h[2] < h[3]; ++h[2])
          for (h[1] = 1; h[1] < h[2]; ++h[1])
            for (h[0] = 0; h[0] < h[1]; ++h[0], ++r) {
              Hand hand{};
              for (int i = 0; i < 5; ++i) {
                hand.values[i + 1] = deck.values[h[i]];
                hand.suits[i + 1] = deck.suits[h[i]];
              }
              wrong += t.category[r] != evaluate_hand(&hand, g);
            }
    EXPECT_EQ(r, odds_choose(t.deck_size, 5));
    EXPECT_EQ(wrong, 0u) << "game " << g;
  }
}

TEST(OddsKeys, AnyCardOrderGivesTheSameCategory) {
  struct Case {
    uint16_t game;
    const char* cards;
    HandRank rank;
  };
  const Case cases[] = {
      {GAME_DRAW_POKER, "TS JS QS KS AS", HAND_ROYAL_FLUSH},
      {GAME_DRAW_POKER, "QH QD 4S 9C 2H", HAND_JACKS_OR_BETTER},
      {GAME_DRAW_POKER, "TH TD 4S 9C 2H", HAND_NOTHING},
      {GAME_WILD_POKER, "JK QH JH TH AH", HAND_ROYAL_FLUSH},
      {GAME_WILD_POKER, "JK 9C 9D 9S 9H", HAND_FIVE_OF_A_KIND},
      {GAME_WILD_POKER, "JK 2C 3D 4S 5H", HAND_STRAIGHT},
      {GAME_DEUCES_WILD, "2H 2D 2S 2C 7D", HAND_FOUR_DEUCES},
      {GAME_DEUCES_WILD, "2H QS JS TS AS", HAND_ROYAL_FLUSH_WITH_WILD},
      {GAME_DEUCES_WILD, "2H 2D 5S 9C KD", HAND_THREE_OF_A_KIND},
      {GAME_DEUCES_WILD, "2H 2D 5S 5C KD", HAND_FOUR_OF_A_KIND},
      {GAME_DEUCES_WILD, "2C 5H 6H 7H 9H", HAND_STRAIGHT_FLUSH},
  };
  for (const Case& c : cases) {
    const OddsTables& t = game_tables(c.game);
    std::vector<uint8_t> cards = cards_of(c.cards, c.game);
    ASSERT_EQ(cards.size(), 5u) << c.cards;
    std::sort(cards.begin(), cards.end());
    EXPECT_EQ(odds_category(&t, cards.data()), c.rank) << c.cards;
    do {
      ASSERT_EQ(odds_key_category(&t.keys, cards.data()), c.rank) << c.cards;
    } while (std::next_permutation(cards.begin(), cards.end()));
  }
}

TEST(OddsKeys, OnlyDrawPokerAndDoubleUpRankAlike) {
  OddsRankKeys keys[GAME_TYPES];
  for (uint16_t g = 0; g < GAME_TYPES; ++g)
    ASSERT_EQ(odds_build_rank_keys(&keys[g], g), 0);
  for (int a = 0; a < GAME_TYPES; ++a)
    for (int b = 0; b < GAME_TYPES; ++b) {
      int alike = a == b || (a <= GAME_DOUBLE_UP && b <= GAME_DOUBLE_UP);
      EXPECT_EQ(odds_same_ranking(&keys[a], &keys[b]), alike)
          << a << " and " << b;
    }
}
