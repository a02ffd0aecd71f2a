// One Double Up attempt: dealer's card against the caller's card.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "fixture.h"

TEST(OddsDoubleUp, FullDeckCountsEveryOrderedPair) {
  DoubleUpOdds o;
  odds_double_up(nullptr, 0, &o);
  EXPECT_EQ(o.pairs, 52u * 51u);
  EXPECT_EQ(o.equal, 13u * 4u * 3u);  // the same value in another suit
  EXPECT_EQ(o.higher, (o.pairs - o.equal) / 2);
  EXPECT_EQ(o.lower, o.higher);
}

TEST(OddsDoubleUp, AttemptIsWorthItsStakeAfterAnyHand) {
  // Whatever cards the hand took (5 to 15 of them), the dealer's card and
  // the caller's come from the same unseen cards: higher and lower are
  // equally likely, so 2 x higher + equal = all pairs.
  std::mt19937 random(5);
  std::vector<uint8_t> deck(52);
  for (int c = 0; c < 52; ++c) deck[c] = static_cast<uint8_t>(c);
  for (int trial = 0; trial < 200; ++trial) {
    std::shuffle(deck.begin(), deck.end(), random);
    int removed = 5 + trial % 11;
    DoubleUpOdds o;
    odds_double_up(deck.data(), removed, &o);
    uint64_t left = 52 - removed;
    EXPECT_EQ(o.pairs, left * (left - 1));
    EXPECT_EQ(o.higher + o.equal + o.lower, o.pairs);
    EXPECT_EQ(2 * o.higher + o.equal, o.pairs) << "trial " << trial;
  }
  // A lopsided hand: every ace and king gone.  A caller's queen then beats
  // everything but queens, yet the attempt is still worth its stake.
  uint8_t gone[8] = {0, 13, 26, 39, 12, 25, 38, 51};
  DoubleUpOdds o;
  odds_double_up(gone, 8, &o);
  EXPECT_EQ(o.pairs, 44u * 43u);
  EXPECT_EQ(o.equal, 11u * 4u * 3u);
  EXPECT_EQ(o.higher, o.lower);
}
