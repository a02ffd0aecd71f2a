// Hands played with the door's shuffle and the best holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fixture.h"

namespace {

// Plays seeded hands through odds_simulate and holds its totals to two independent sources.
// Analysis carries what the simulator needs for a game: the deal classes, the best holds and the
// pays, together with the exact result. The first test replays the same seed card by card with the
// door's own calls and adds up the pays itself. The second compares the average pay of a longer
// run with the exact return.
struct Analysis {
  std::vector<DealClass> classes;
  std::vector<uint8_t> best;
  OddsResult result;
  int32_t pays[HAND_RANKS];
};

// odds_analyze reads the classes and the pays, so both are filled before it is called; it then
// writes the result and the best holds.
Analysis analyse(uint16_t game) {
  Analysis a;
  const OddsTables& t = game_tables(game);
  odds_classes_for(&t, &a.classes);
  odds_door_pays(game, a.pays);
  odds_analyze(&t, a.classes, a.pays, test_threads(), &a.result, &a.best);
  return a;
}

}  // namespace

TEST(OddsSimulate, EveryHandIsDealtAsTheDoorDealsAndHeldAtItsBest) {
  for (uint16_t g : {GAME_DOUBLE_UP, GAME_WILD_POKER, GAME_DEUCES_WILD}) {
    const OddsTables& t = game_tables(g);
    Analysis a = analyse(g);
    const uint64_t hands = 400;
    SimulationResult sim;
    std::vector<uint8_t> held;
    ASSERT_EQ(
        odds_simulate(&t, a.classes, a.best, a.pays, hands, 1234, &sim, &held),
        0);
    ASSERT_EQ(held.size(), hands);
    // Replay the same hands with the door's own calls and check that each
    // hold was a best one and that the pays add up.
    seed_random(1234);
    Deck deck{};
    uint64_t paid = 0;
    uint64_t doubled = 0;
    for (uint64_t h = 0; h < hands; ++h) {
      shuffle_deck(&deck, g);
      uint8_t numbers[5];
      for (int p = 0; p < 5; ++p)
        numbers[p] = static_cast<uint8_t>(
            odds_card_number(deck.values[p], deck.suits[p]));
      uint8_t sorted[5];
      std::copy(numbers, numbers + 5, sorted);
      std::sort(sorted, sorted + 5);
      // held[h] numbers its bits by dealt position, but the hold counts want ascending cards. If
      // card 30 was dealt first and is third in order, bit 0 of held[h] becomes bit 2 here.
      int mask = 0;  // the hold as bits of the sorted deal
      for (int p = 0; p < 5; ++p)
        if (held[h] & (1 << p))
          mask |= 1 << (std::find(sorted, sorted + 5, numbers[p]) - sorted);
      HoldCounts holds;
      odds_hold_counts(&t, sorted, &holds);
      int best = odds_best_hold(&holds, t.deck_size, a.pays);
      // Compares the average pays, pay / draws, by cross-multiplying in whole numbers. Equal
      // averages pass even if the masks differ, since tied holds are equally good.
      ASSERT_EQ(static_cast<OddsWide>(odds_hold_pay(&holds, mask, a.pays)) *
                    odds_hold_draws(t.deck_size, best),
                static_cast<OddsWide>(odds_hold_pay(&holds, best, a.pays)) *
                    odds_hold_draws(t.deck_size, mask))
          << "hand " << h;
      Hand hand{};
      // Replacements come from deck position 5 onward, in the order of the thrown places. Holding
      // places 0, 1 and 3 puts card 5 in place 2 and card 6 in place 4, and leaves pos at 7.
      int pos = 5;
      for (int p = 0; p < 5; ++p) {
        int from = held[h] & (1 << p) ? p : pos++;
        hand.values[p + 1] = deck.values[from];
        hand.suits[p + 1] = deck.suits[from];
      }
      uint64_t win = static_cast<uint64_t>(a.pays[evaluate_hand(&hand, g)]);
      paid += win;
      if (g == GAME_DOUBLE_UP && win) {
        auto value = [](uint8_t v) { return v == VALUE_ACE ? 14 : v; };
        // pos now stands at the first card the draw left unused: the dealer gets it and the caller
        // the one after.
        int dealer = value(deck.values[pos]);
        int mine = value(deck.values[pos + 1]);
        // A win of 3 becomes 6 with the higher card, stays 3 with an equal one and is lost with a
        // lower one.
        doubled += mine > dealer ? 2 * win : mine == dealer ? win : 0;
      } else {
        doubled += win;
      }
    }
    EXPECT_EQ(sim.hands, hands);
    EXPECT_EQ(sim.paid, paid) << "game " << g;
    EXPECT_EQ(sim.paid_doubling, doubled) << "game " << g;
    uint64_t counted = 0;
    for (uint64_t n : sim.by_rank) counted += n;
    EXPECT_EQ(counted, hands);
    if (g == GAME_DOUBLE_UP) {
      // Without at least one attempt the sum below would hold as 0 = 0 and show nothing.
      EXPECT_GT(sim.doubles, 0u);
      EXPECT_EQ(sim.double_higher + sim.double_equal + sim.double_lower,
                sim.doubles);
    }
  }
}

TEST(OddsSimulate, ObservedReturnStaysNearTheExactOne) {
  // 30,000 seeded hands of Draw Poker: the observed return must lie within
  // five standard errors of the exact return.
  const OddsTables& t = game_tables(GAME_DRAW_POKER);
  Analysis a = analyse(GAME_DRAW_POKER);
  SimulationResult sim;
  ASSERT_EQ(
      odds_simulate(&t, a.classes, a.best, a.pays, 30000, 99, &sim, nullptr),
      0);
  double total = static_cast<double>(a.result.total);
  double mean = static_cast<double>(a.result.pay) / total;
  double square = 0;
  for (int c = 0; c < HAND_RANKS; ++c)
    square += static_cast<double>(a.result.by_rank[c]) / total * a.pays[c] *
              a.pays[c];
  // Variance is the mean of the squared pays less the square of the mean; dividing by the number
  // of hands before the root gives the standard error of the average.
  double error = std::sqrt((square - mean * mean) / 30000.0);
  double observed = static_cast<double>(sim.paid) / 30000.0;
  EXPECT_NEAR(observed, mean, 5 * error);
  char text[4096];
  FILE* out = fmemopen(text, sizeof text, "w");
  odds_print_simulation(out, &a.result, a.pays, &sim, 0);
  // Closing the stream flushes the text and ends it with a zero byte, so text is read only
  // afterwards.
  std::fclose(out);
  EXPECT_NE(std::string(text).find("exact 93."), std::string::npos) << text;
}
