// Every hold of a deal by inclusion and exclusion, checked against a brute
// force that draws every replacement and ranks it with evaluate_hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "fixture.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
const int kRandomDeals = 1;  // every draw of a deal is ~2.6 million hands
#else
const int kRandomDeals = 5;
#endif

// Draw counts of every hold of the deal, by ranking every possible draw.
void brute_force(uint16_t game, const uint8_t deal[5], HoldCounts* out) {
  const int n = odds_deck_size(game);
  Deck deck{};
  build_deck(&deck, game);
  std::vector<uint8_t> rest;
  for (int c = 0; c < n; ++c)
    if (std::find(deal, deal + 5, c) == deal + 5)
      rest.push_back(static_cast<uint8_t>(c));
  *out = HoldCounts{};
  for (int m = 0; m < ODDS_HOLDS; ++m) {
    Hand hand{};
    int k = 0;
    for (int i = 0; i < 5; ++i)
      if (m & (1 << i)) {
        ++k;
        hand.values[k] = deck.values[deal[i]];
        hand.suits[k] = deck.suits[deal[i]];
      }
    const int draw = 5 - k;
    int pick[5] = {0, 1, 2, 3, 4};
    const int r = static_cast<int>(rest.size());
    for (;;) {
      for (int j = 0; j < draw; ++j) {
        hand.values[k + 1 + j] = deck.values[rest[pick[j]]];
        hand.suits[k + 1 + j] = deck.suits[rest[pick[j]]];
      }
      ++out->counts[m][evaluate_hand(&hand, game)];
      int j = draw - 1;
      while (j >= 0 && pick[j] == r - draw + j) --j;
      if (j < 0) break;
      ++pick[j];
      for (int q = j + 1; q < draw; ++q) pick[q] = pick[q - 1] + 1;
    }
  }
}

struct DealCase {
  uint16_t game;
  std::vector<uint8_t> cards;  // ascending
};

std::vector<DealCase> deal_cases() {
  const char* fixed[][2] = {
      {"0", "AH KH QH JH 9C"}, {"0", "2S 3S 4S 5S 7D"}, {"0", "JD JC 4H 4S 9H"},
      {"1", "TH TD 7C 7S 7H"}, {"2", "JK AH TH JH QH"}, {"2", "JK 9C 9D 4S 5H"},
      {"2", "JK KS KD KC KH"}, {"3", "2H 2D 2S 2C 7D"}, {"3", "2H 2D 5S 9C KD"},
      {"3", "2C AS TS JS 4D"}, {"3", "3H 3D 7S 7C 9H"},
  };
  std::vector<DealCase> cases;
  for (auto& f : fixed) {
    uint16_t g = static_cast<uint16_t>(f[0][0] - '0');
    std::vector<uint8_t> cards = cards_of(f[1], g);
    std::sort(cards.begin(), cards.end());
    cases.push_back({g, cards});
  }
  std::mt19937 random(20261222);
  for (uint16_t g = 0; g < GAME_TYPES; ++g)
    for (int d = 0; d < kRandomDeals; ++d) {
      std::vector<uint8_t> deck;
      for (int c = 0; c < odds_deck_size(g); ++c)
        deck.push_back(static_cast<uint8_t>(c));
      std::shuffle(deck.begin(), deck.end(), random);
      std::vector<uint8_t> cards(deck.begin(), deck.begin() + 5);
      std::sort(cards.begin(), cards.end());
      cases.push_back({g, cards});
    }
  return cases;
}

}  // namespace

TEST(OddsHolds, InclusionExclusionAgreesWithEveryDraw) {
  std::vector<DealCase> cases = deal_cases();
  for (uint16_t g = 0; g < GAME_TYPES; ++g) game_tables(g);
  std::vector<HoldCounts> slow(cases.size());
  // The brute force is the slow part: spread the deals over threads.
  std::vector<std::thread> pool;
  const int parts = test_threads();
  for (int p = 0; p < parts; ++p)
    pool.emplace_back([&, p] {
      for (size_t i = p; i < cases.size(); i += parts)
        brute_force(cases[i].game, cases[i].cards.data(), &slow[i]);
    });
  for (std::thread& t : pool) t.join();
  for (size_t i = 0; i < cases.size(); ++i) {
    const DealCase& c = cases[i];
    HoldCounts fast;
    odds_hold_counts(&game_tables(c.game), c.cards.data(), &fast);
    for (int m = 0; m < ODDS_HOLDS; ++m) {
      uint64_t sum = 0;
      for (int r = 0; r < HAND_RANKS; ++r) {
        ASSERT_EQ(fast.counts[m][r], slow[i].counts[m][r])
            << "deal " << i << " game " << c.game << " hold " << m << " rank "
            << r;
        sum += fast.counts[m][r];
      }
      EXPECT_EQ(sum, odds_hold_draws(odds_deck_size(c.game), m));
    }
  }
}

TEST(OddsHolds, FourToARoyalWorkedOutByHand) {
  // AH KH QH JH held, 9C thrown, 47 cards left with the door's Draw Poker
  // pays: 1 royal (250), 8 other hearts make a flush (5), the three other
  // tens a straight (4), the twelve other aces to jacks a pair (1).
  const OddsTables& t = game_tables(GAME_DRAW_POKER);
  std::vector<uint8_t> cards = cards_of("AH KH QH JH 9C", GAME_DRAW_POKER);
  std::sort(cards.begin(), cards.end());
  HoldCounts holds;
  odds_hold_counts(&t, cards.data(), &holds);
  int32_t pays[HAND_RANKS];
  odds_door_pays(GAME_DRAW_POKER, pays);
  int four_hearts = 0;
  for (int i = 0; i < 5; ++i)
    if (cards[i] < 13) four_hearts |= 1 << i;
  EXPECT_EQ(odds_hold_pay(&holds, four_hearts, pays),
            250u * 1 + 5u * 8 + 4u * 3 + 1u * 12);
  EXPECT_EQ(odds_hold_draws(52, four_hearts), 47u);
  EXPECT_EQ(odds_best_hold(&holds, 52, pays), four_hearts);
  // Holding all five keeps the nothing it is.
  EXPECT_EQ(odds_hold_pay(&holds, 31, pays), 0u);
}

TEST(OddsHolds, RankedHoldsAreBestFirstAndTiesKeepMoreCards) {
  // Four deuces: every hold keeping the four twos wins 200 for sure; the
  // one keeping all five cards is listed first among them.
  const OddsTables& t = game_tables(GAME_DEUCES_WILD);
  std::vector<uint8_t> cards = cards_of("2H 2D 2S 2C 7D", GAME_DEUCES_WILD);
  std::sort(cards.begin(), cards.end());
  HoldCounts holds;
  odds_hold_counts(&t, cards.data(), &holds);
  int32_t pays[HAND_RANKS];
  odds_door_pays(GAME_DEUCES_WILD, pays);
  int order[ODDS_HOLDS];
  odds_rank_holds(&holds, 52, pays, order);
  EXPECT_EQ(order[0], 31);
  EXPECT_EQ(odds_best_hold(&holds, 52, pays), 31);
  for (int o = 1; o < ODDS_HOLDS; ++o) {
    int a = order[o - 1];
    int b = order[o];
    OddsWide lhs = static_cast<OddsWide>(odds_hold_pay(&holds, a, pays)) *
                   odds_hold_draws(52, b);
    OddsWide rhs = static_cast<OddsWide>(odds_hold_pay(&holds, b, pays)) *
                   odds_hold_draws(52, a);
    EXPECT_GE(lhs, rhs) << "position " << o;
  }
}
