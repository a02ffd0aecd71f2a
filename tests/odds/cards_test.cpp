// Card numbers, ranks of card sets and the suit classes of deals.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.h"

TEST(OddsCards, SetRanksAreDenseInColexOrder) {
  // Every k-set of 53 cards, enumerated in colexicographic order, must get
  // the next rank; the last one is C(53, k) - 1.
  for (int k = 1; k <= 5; ++k) {
    uint8_t c[5];
    for (int i = 0; i < k; ++i) c[i] = static_cast<uint8_t>(i);
    uint64_t expected = 0;
    uint8_t stepped[5];
    for (int i = 0; i < k; ++i) stepped[i] = c[i];
    for (;;) {
      ASSERT_EQ(odds_set_rank(c, k), expected) << "k=" << k;
      // Unranking and stepping give the same sets back.
      uint8_t back[5];
      odds_unrank_set(expected, k, back);
      ASSERT_TRUE(std::equal(c, c + k, back)) << "k=" << k;
      ASSERT_TRUE(std::equal(c, c + k, stepped)) << "k=" << k;
      odds_next_set(stepped, k);
      ++expected;
      int i = 0;
      while (i + 1 < k && c[i] + 1 == c[i + 1]) {
        c[i] = static_cast<uint8_t>(i);
        ++i;
      }
      if (c[i] + 1 >= ODDS_MAX_DECK && i == k - 1) break;
      ++c[i];
    }
    EXPECT_EQ(expected, odds_choose(ODDS_MAX_DECK, k));
  }
}

TEST(OddsCards, NumbersFollowTheDoorsDeck) {
  for (uint16_t g = 0; g < GAME_TYPES; ++g) {
    Deck deck{};
    build_deck(&deck, g);
    ASSERT_EQ(deck.count, odds_deck_size(g));
    for (int n = 0; n < deck.count; ++n) {
      Card card;
      ASSERT_EQ(odds_card(g, n, &card), 0);
      EXPECT_EQ(card.value, deck.values[n]);
      EXPECT_EQ(odds_card_number(card.value, card.suit), n) << "game " << g;
    }
    Card card;
    EXPECT_EQ(odds_card(g, deck.count, &card), 1);
  }
  EXPECT_EQ(odds_card_number(2, SUIT_SPADES),
            odds_card_number(VALUE_WILD_DEUCE, SUIT_SPADES));
  EXPECT_EQ(odds_card_number(VALUE_JOKER, SUIT_HEARTS), -1);
  EXPECT_EQ(odds_card_number(0, SUIT_HEARTS), -1);
  EXPECT_EQ(odds_card_number(VALUE_KING, 5), -1);
}

TEST(OddsCards, SuitClassesCoverEveryDealByTheirWeights) {
  struct Case {
    int deck;
    size_t classes;
  };
  // 134,459 classes of 52 cards; with the joker, those plus the classes of
  // the 4-card hands beside it.
  for (Case c : {Case{52, 134459}, Case{53, 134459 + 16432}}) {
    std::vector<DealClass> classes;
    odds_deal_classes(c.deck, &classes);
    EXPECT_EQ(classes.size(), c.classes);
    // How many deals map to each canonical class must be its weight.
    std::vector<uint32_t> seen(odds_choose(c.deck, 5), 0);
    uint8_t h[5];
    uint64_t deals = 0;
    for (h[4] = 4; h[4] < c.deck; ++h[4])
      for (h[3] = 3; h[3] < h[4]; ++h[3])
        for (h[2] = 2; h[2] < h[3]; ++h[2])
          for (h[1] = 1; h[1] < h[2]; ++h[1])
            for (h[0] = 0; h[0] < h[1]; ++h[0]) {
              uint8_t canon[5];
              odds_canonical(h, canon, nullptr);
              ++seen[odds_set_rank(canon, 5)];
              ++deals;
            }
    EXPECT_EQ(deals, odds_choose(c.deck, 5));
    size_t reached = 0;
    for (uint32_t n : seen) reached += n != 0;
    ASSERT_EQ(reached, classes.size());
    uint64_t weights = 0;
    for (const DealClass& k : classes) {
      EXPECT_EQ(seen[odds_set_rank(k.cards, 5)], k.weight);
      weights += k.weight;
    }
    EXPECT_EQ(weights, odds_choose(c.deck, 5));
  }
}

TEST(OddsCards, ClassesOfOneDeckAreCutOrExtendedToAnother) {
  // The classes of 53 cards are those of 52 followed by the joker's: made
  // from scratch, on many threads, or from the other deck's, they agree.
  std::vector<DealClass> fresh[2];
  odds_deal_classes(52, &fresh[0]);
  odds_deal_classes(53, &fresh[1]);
  auto same = [](const std::vector<DealClass>& a,
                 const std::vector<DealClass>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!std::equal(a[i].cards, a[i].cards + 5, b[i].cards) ||
          a[i].weight != b[i].weight)
        return false;
    return true;
  };
  std::vector<DealClass> threaded;
  odds_deal_classes(53, &threaded, 7);
  EXPECT_TRUE(same(threaded, fresh[1]));
  odds_deal_classes(52, &threaded, 7);
  EXPECT_TRUE(same(threaded, fresh[0]));
  odds_deal_classes(53, &threaded, 1);
  EXPECT_TRUE(same(threaded, fresh[1]));
  for (size_t i = 1; i < fresh[1].size(); ++i)
    ASSERT_LT(odds_set_rank(fresh[1][i - 1].cards, 5),
              odds_set_rank(fresh[1][i].cards, 5));
}

TEST(OddsCards, CanonicalFormRenamesSuitsOnly) {
  // Clubs and spades become hearts and diamonds; values and the joker stay.
  uint8_t in[5] = {static_cast<uint8_t>(3 * 13 + 0),
                   static_cast<uint8_t>(3 * 13 + 12),
                   static_cast<uint8_t>(2 * 13 + 4), 0, ODDS_JOKER};
  uint8_t out[5];
  uint8_t image[5];
  odds_canonical(in, out, image);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(image[i] % 13, in[i] % 13);
    EXPECT_EQ(image[i] == ODDS_JOKER, in[i] == ODDS_JOKER);
  }
  // Clubs hold ace and king: the largest mask, so they become hearts.
  EXPECT_EQ(image[0], 0);
  EXPECT_EQ(image[1], 12);
  for (int i = 1; i < 5; ++i) EXPECT_LT(out[i - 1], out[i]);
}
