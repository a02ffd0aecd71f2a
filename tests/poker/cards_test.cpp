// The shuffle's numbers (the seeded generator against known sequences,
// the secure source's range and pool), the build order of each game
// type's deck and the shuffle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "poker/poker.h"

namespace {

TEST(Random, SequencesFromKnownSeeds) {
  struct Case {
    uint16_t seed;
    int expected[5];
    int length;
  } cases[] = {
      {1, {346, 130, 10982, 1090, 11656}, 5},
      {0, {0, 346, 130}, 3},
  };
  for (const Case& c : cases) {
    seed_random(c.seed);
    for (int i = 0; i < c.length; ++i) {
      EXPECT_EQ(next_random(), c.expected[i]) << "seed " << c.seed << " #" << i;
    }
  }
}

TEST(Random, SeedClearsTheUpperHalfAndResultsStayIn15Bits) {
  seed_random(0xffff);
  EXPECT_EQ(random_state(), 0xffffu);
  for (int i = 0; i < 100000; ++i) {
    const int r = next_random();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
  }
  seed_random(7);
  EXPECT_EQ(random_state(), 7u);
}

TEST(Random, SecureSourceCoversTheRangeAndLeavesTheGeneratorAlone) {
  seed_random(7);
  use_secure_random();
  long sum = 0;
  int low = 32767, high = 0, odd = 0;
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    const int r = next_random();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
    sum += r;
    low = std::min(low, r);
    high = std::max(high, r);
    odd += r & 1;
  }
  // Bounds far beyond chance (the mean's standard error is about 30).
  EXPECT_NEAR(static_cast<double>(sum) / n, 16383.5, 300);
  EXPECT_LT(low, 100);
  EXPECT_GT(high, 32667);
  EXPECT_NEAR(odd, n / 2, 2000);
  EXPECT_EQ(random_state(), 7u) << "the secure deal moved the seeded state";
  seed_random(1);
  EXPECT_EQ(next_random(), 346) << "seeding brings the generator back";
}

TEST(Random, OneSecureReadServesManyHands) {
  use_secure_random();
  const uint64_t before = secure_pool_reads();
  Deck a{}, b{};
  for (int hand = 0; hand < 10; ++hand) shuffle_deck(&a, GAME_DRAW_POKER);
  EXPECT_EQ(secure_pool_reads() - before, 1u);
  // Another run of the same hands deals another order.
  use_secure_random();
  for (int hand = 0; hand < 10; ++hand) shuffle_deck(&b, GAME_DRAW_POKER);
  EXPECT_NE(std::memcmp(a.values, b.values, 52) == 0 &&
                std::memcmp(a.suits, b.suits, 52) == 0,
            true);
}

TEST(Deck, BuildLayouts) {
  struct Case {
    uint16_t game;
    int count;
  } cases[] = {{GAME_DRAW_POKER, 52},
               {GAME_DOUBLE_UP, 52},
               {GAME_WILD_POKER, 53},
               {GAME_DEUCES_WILD, 52}};
  for (const Case& c : cases) {
    Deck d;
    std::memset(&d, 0xee, sizeof d);
    build_deck(&d, c.game);
    ASSERT_EQ(d.count, c.count) << "game " << c.game;
    for (int p = 0; p < 52; ++p) {
      const int value = p % 13 + 1;
      const int suit = p / 13 + 1;
      const int stored =
          (value == 2 && c.game == GAME_DEUCES_WILD) ? 15 : value;
      EXPECT_EQ(d.values[p], stored) << "game " << c.game << " pos " << p;
      EXPECT_EQ(d.suits[p], suit) << "game " << c.game << " pos " << p;
    }
    if (c.game == GAME_WILD_POKER) {
      EXPECT_EQ(d.values[52], VALUE_JOKER);
      EXPECT_EQ(d.suits[52], SUIT_JOKER);
    }
  }
  // The named positions of the Draw Poker deck.
  Deck d{};
  build_deck(&d, GAME_DRAW_POKER);
  EXPECT_EQ(d.values[0], VALUE_ACE);
  EXPECT_EQ(d.suits[0], SUIT_HEARTS);
  EXPECT_EQ(d.values[12], VALUE_KING);
  EXPECT_EQ(d.suits[12], SUIT_HEARTS);
  EXPECT_EQ(d.values[13], VALUE_ACE);
  EXPECT_EQ(d.suits[13], SUIT_DIAMONDS);
  EXPECT_EQ(d.values[51], VALUE_KING);
  EXPECT_EQ(d.suits[51], SUIT_CLUBS);
  // The Deuces Wild twos.
  build_deck(&d, GAME_DEUCES_WILD);
  const int twos[] = {1, 14, 27, 40};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d.values[twos[i]], VALUE_WILD_DEUCE);
    EXPECT_EQ(d.suits[twos[i]], i + 1);
  }
  for (int p = 0; p < d.count; ++p) EXPECT_NE(d.values[p], 2);
}

TEST(Deck, CopyLeavesUnusedPositionsAlone) {
  Deck src{};
  build_deck(&src, GAME_DRAW_POKER);
  Deck dst;
  std::memset(&dst, 0x5a, sizeof dst);
  copy_deck(&dst, &src);
  EXPECT_EQ(dst.count, 52);
  EXPECT_EQ(std::memcmp(dst.values, src.values, 52), 0);
  EXPECT_EQ(std::memcmp(dst.suits, src.suits, 52), 0);
  EXPECT_EQ(dst.values[52], 0x5a);
  EXPECT_EQ(dst.suits[53], 0x5a);
}

TEST(Shuffle, SeedOneDrawPokerVector) {
  seed_random(1);
  Deck d{};
  const int passes = shuffle_deck(&d, GAME_DRAW_POKER);
  EXPECT_EQ(passes, 13);
  const uint32_t after = random_state();
  seed_random(1);
  for (int i = 0; i < 3156; ++i) next_random();
  EXPECT_EQ(random_state(), after) << "the shuffle did not draw 3156 numbers";

  const Card expected[10] = {{2, SUIT_HEARTS},  {3, SUIT_HEARTS},
                             {11, SUIT_HEARTS}, {9, SUIT_SPADES},
                             {5, SUIT_SPADES},  {1, SUIT_HEARTS},
                             {11, SUIT_CLUBS},  {10, SUIT_HEARTS},
                             {13, SUIT_HEARTS}, {10, SUIT_DIAMONDS}};
  ASSERT_EQ(d.count, 52);
  for (int p = 0; p < 10; ++p) {
    EXPECT_EQ(d.values[p], expected[p].value) << "position " << p;
    EXPECT_EQ(d.suits[p], expected[p].suit) << "position " << p;
  }
}

// Counts each (value, suit) of positions 0 to count - 1.
void card_counts(const Deck& d, int counts[16][15]) {
  std::memset(counts, 0, sizeof(int) * 16 * 15);
  for (int p = 0; p < d.count; ++p) counts[d.values[p]][d.suits[p]]++;
}

TEST(Shuffle, KeepsEveryCardOnceAndNeverRebuildsABuiltDeck) {
  const uint16_t games[] = {GAME_DRAW_POKER, GAME_DOUBLE_UP, GAME_WILD_POKER,
                            GAME_DEUCES_WILD};
  seed_random(4242);
  for (uint16_t game : games) {
    Deck d{};
    build_deck(&d, game);
    int before[16][15];
    card_counts(d, before);
    for (int round = 0; round < 200; ++round) {
      const int passes = shuffle_deck(&d, game);
      ASSERT_GE(passes, 5);
      ASSERT_LE(passes, 14);
      int after[16][15];
      card_counts(d, after);
      ASSERT_EQ(std::memcmp(before, after, sizeof before), 0)
          << "game " << game << " round " << round;
      ASSERT_EQ(d.count, game == GAME_WILD_POKER ? 53 : 52);
    }
  }
  // A deck that already has cards is reordered as it stands: shuffling a
  // Draw Poker deck "for" Deuces Wild keeps its plain twos.
  Deck d{};
  build_deck(&d, GAME_DRAW_POKER);
  shuffle_deck(&d, GAME_DEUCES_WILD);
  int counts[16][15];
  card_counts(d, counts);
  for (int suit = 1; suit <= 4; ++suit) EXPECT_EQ(counts[2][suit], 1);
  EXPECT_EQ(counts[15][1], 0);
}

TEST(Shuffle, ReordersFromThePreviousOrder) {
  // Two shuffles from the same state of the generator give different
  // orders when the starting orders differ: each pass works on the deck as
  // it was left.
  Deck a{}, b{};
  build_deck(&a, GAME_DRAW_POKER);
  build_deck(&b, GAME_DRAW_POKER);
  std::swap(b.values[0], b.values[51]);
  std::swap(b.suits[0], b.suits[51]);
  seed_random(9);
  shuffle_deck(&a, GAME_DRAW_POKER);
  seed_random(9);
  shuffle_deck(&b, GAME_DRAW_POKER);
  EXPECT_FALSE(std::memcmp(a.values, b.values, 52) == 0 &&
               std::memcmp(a.suits, b.suits, 52) == 0);
}

TEST(Shuffle, DeckThatCannotBeShuffledIsBuiltAfresh) {
  // A count beyond the slots, or a position without a card, would make the
  // shuffle read past the deck or wait forever for a card: such a deck is
  // built anew for the game type instead.
  struct Case {
    int16_t count;
    int hole;  // position set to no card, or -1
  } cases[] = {{-3, -1}, {60, -1}, {52, 17}};
  for (const Case& c : cases) {
    Deck d{};
    build_deck(&d, GAME_WILD_POKER);
    d.count = c.count;
    if (c.hole >= 0) d.values[c.hole] = VALUE_NONE;
    seed_random(3);
    shuffle_deck(&d, GAME_WILD_POKER);
    ASSERT_EQ(d.count, 53);
    int counts[16][15];
    card_counts(d, counts);
    for (int suit = 1; suit <= 4; ++suit) {
      for (int value = 1; value <= 13; ++value) {
        EXPECT_EQ(counts[value][suit], 1) << value << "/" << suit;
      }
    }
    EXPECT_EQ(counts[14][14], 1);
  }
}

}  // namespace
