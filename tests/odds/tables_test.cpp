// The category table of every hand and the hand counts through held sets.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

// Hands per category over the whole deck.
std::vector<uint64_t> category_totals(const OddsTables& t) {
  std::vector<uint64_t> totals(HAND_RANKS, 0);
  for (uint8_t c : t.category) ++totals[c];
  return totals;
}

}  // namespace

TEST(OddsTables, DealtCategoriesMatchTheKnownCounts) {
  struct Case {
    uint16_t game;
    uint64_t counts[HAND_RANKS];  // by HandRank
  };
  // Jacks-or-better ranking of 2,598,960 deals, and the deuces-wild counts
  // of the same deck with its twos wild.
  const Case cases[] = {
      {GAME_DRAW_POKER,
       {2062860, 337920, 123552, 54912, 10200, 5108, 3744, 624, 36, 0, 0, 0,
        4}},
      {GAME_DEUCES_WILD,
       {2119728, 0, 0, 355080, 62232, 14472, 12672, 31552, 2068, 624, 480, 48,
        4}},
  };
  for (const Case& c : cases) {
    const OddsTables& t = game_tables(c.game);
    std::vector<uint64_t> totals = category_totals(t);
    for (int r = 0; r < HAND_RANKS; ++r)
      EXPECT_EQ(totals[r], c.counts[r]) << "game " << c.game << " rank " << r;
  }
}

TEST(OddsTables, EveryGameRanksEveryHandWithNoImpossibleCategory) {
  for (uint16_t g = 0; g < GAME_TYPES; ++g) {
    const OddsTables& t = game_tables(g);
    EXPECT_EQ(t.category.size(), odds_choose(t.deck_size, 5));
    // Wild Poker never makes jacks or better; Deuces Wild never two pair.
    std::vector<uint64_t> totals = category_totals(t);
    if (g == GAME_WILD_POKER) {
      EXPECT_EQ(totals[HAND_JACKS_OR_BETTER], 0u);
    }
    if (g == GAME_DEUCES_WILD) {
      EXPECT_EQ(totals[HAND_TWO_PAIR], 0u);
    }
  }
}

TEST(OddsTables, HeldCountsMatchACountOverEveryHand) {
  // For a few sets of every size, count the hands through the set by
  // walking all hands of the deck.
  for (uint16_t g : {GAME_DRAW_POKER, GAME_WILD_POKER, GAME_DEUCES_WILD}) {
    const OddsTables& t = game_tables(g);
    const int n = t.deck_size;
    const std::vector<std::vector<uint8_t>> sets = {
        {},
        {0},
        {1, 14},
        {9, 10, 11},
        {0, 13, 26},
        {1, 14, 27, 40},
        {8, 9, 10, 11},
        {12, 25, 38, 51},
        {static_cast<uint8_t>(n - 1)}};
    for (const std::vector<uint8_t>& s : sets) {
      uint64_t want = 0;
      for (uint8_t c : s) want |= uint64_t{1} << c;
      uint64_t expect[HAND_RANKS] = {};
      uint8_t h[5];
      uint32_t r = 0;
      for (h[4] = 4; h[4] < n; ++h[4])
        for (h[3] = 3; h[3] < h[4]; ++h[3])
          for (h[2] = 2; h[2] < h[3]; ++h[2])
            for (h[1] = 1; h[1] < h[2]; ++h[1])
              for (h[0] = 0; h[0] < h[1]; ++h[0], ++r) {
                uint64_t have = 0;
                for (int i = 0; i < 5; ++i) have |= uint64_t{1} << h[i];
                if ((have & want) == want) ++expect[t.category[r]];
              }
      int k = static_cast<int>(s.size());
      const uint32_t* row =
          &t.held[k]
                 [static_cast<size_t>(odds_set_rank(s.data(), k)) * HAND_RANKS];
      uint64_t sum = 0;
      for (int c = 0; c < HAND_RANKS; ++c) {
        EXPECT_EQ(row[c], expect[c]) << "game " << g << " set size " << k;
        sum += row[c];
      }
      EXPECT_EQ(sum, odds_choose(n - k, 5 - k));
    }
  }
}
