// Hands played as the door plays them: seed_random, shuffle_deck and the
// door's deal order (five cards, then the replacements in position order,
// then five cards for Double Up), with the best hold of every deal taken
// from an analysis.  Deciding the best holds is left to analyze.cpp.
#include <cmath>

#include "odds/odds.h"

namespace {

int double_up_value(uint8_t value) {
  // The ace ranks above the king in Double Up.
  return value == VALUE_ACE ? 14 : value;
}

}  // namespace

// Returns 1 if a deal has no class in classes, with out holding the hands played before it.
// best_holds is indexed like classes, and pays must not be negative because wins are added as
// unsigned.
int odds_simulate(const OddsTables* t, const std::vector<DealClass>& classes,
                  const std::vector<uint8_t>& best_holds,
                  const int32_t pays[HAND_RANKS], uint64_t hands, uint16_t seed,
                  SimulationResult* out, std::vector<uint8_t>* held_positions) {
  *out = SimulationResult{};
  if (held_positions) held_positions->clear();
  uint64_t deals = odds_choose(t->deck_size, 5);
  // class_of[rank of a canonical deal] = its class.
  std::vector<int32_t> class_of(deals, -1);
  for (size_t i = 0; i < classes.size(); ++i)
    class_of[odds_set_rank(classes[i].cards, 5)] = static_cast<int32_t>(i);

  Deck deck{};
  // Seeded once, so a seed fixes the whole run; seeding inside the loop would restart the sequence
  // at each hand.
  seed_random(seed);
  for (uint64_t h = 0; h < hands; ++h) {
    shuffle_deck(&deck, t->game_type);
    Hand hand{};
    uint8_t numbers[5];
    int pos = 0;
    for (int p = 0; p < 5; ++p, ++pos) {
      // Hand slots count from 1, deck positions from 0. After this loop pos is 5, the first card
      // not yet dealt.
      hand.values[p + 1] = deck.values[pos];
      hand.suits[p + 1] = deck.suits[pos];
      numbers[p] = static_cast<uint8_t>(
          odds_card_number(deck.values[pos], deck.suits[pos]));
    }
    uint8_t key[5];
    uint8_t image[5];
    // best_holds speaks of the canonical deal: key holds its cards in order and image[p] is the
    // card that dealt card p became.
    odds_canonical(numbers, key, image);
    int32_t k = class_of[odds_set_rank(key, 5)];
    if (k < 0) return 1;
    int mask = best_holds[k];
    uint8_t positions = 0;
    for (int p = 0; p < 5; ++p) {
      int held = 0;
      // Finds dealt card p in key and takes that bit of the mask. With key starting 0, 1, 15,
      // image starting 15, 1, 0 and mask 3, places 1 and 2 are held and positions is 6.
      for (int j = 0; j < 5; ++j)
        if (key[j] == image[p] && (mask & (1 << j))) held = 1;
      if (held) {
        positions = static_cast<uint8_t>(positions | (1 << p));
        continue;
      }
      // Only a replaced card advances pos, so holding two cards leaves it at 8.
      hand.values[p + 1] = deck.values[pos];
      hand.suits[p + 1] = deck.suits[pos];
      ++pos;
    }
    if (held_positions) held_positions->push_back(positions);
    HandRank rank = evaluate_hand(&hand, t->game_type);
    uint64_t win = static_cast<uint64_t>(pays[rank]);
    ++out->hands;
    ++out->by_rank[rank];
    out->paid += win;
    // Hands without an attempt add their plain win here, so paid and paid_doubling cover the same
    // hands.
    if (t->game_type != GAME_DOUBLE_UP || win == 0) {
      out->paid_doubling += win;
      continue;
    }
    // The dealer's card is the next position; the caller turns the first
    // of the four face-down cards (any choice is as good: none is seen).
    int dealer = double_up_value(deck.values[pos]);
    // After three replacements the dealer has position 8 and the caller 9.
    int mine = double_up_value(deck.values[pos + 1]);
    ++out->doubles;
    if (mine > dealer) {
      ++out->double_higher;
      // A win doubles, a standoff returns the stake and a loss adds nothing.
      out->paid_doubling += 2 * win;
    } else if (mine == dealer) {
      ++out->double_equal;
      out->paid_doubling += win;
    } else {
      ++out->double_lower;
    }
  }
  return 0;
}

void odds_print_simulation(FILE* out, const OddsResult* exact,
                           const int32_t pays[HAND_RANKS],
                           const SimulationResult* sim, int double_up) {
  double total = static_cast<double>(exact->total);
  double mean = static_cast<double>(exact->pay) / total;
  double square = 0;
  for (int c = 0; c < HAND_RANKS; ++c)
    square += static_cast<double>(exact->by_rank[c]) / total *
              static_cast<double>(pays[c]) * static_cast<double>(pays[c]);
  // Standard deviation of one hand's win, from the exact odds: the mean of the squares less the
  // square of the mean. A pay of 2 half the time gives mean 1, square 2 and spread 1.
  double spread = std::sqrt(square - mean * mean);
  double n = static_cast<double>(sim->hands);
  double observed = n > 0 ? static_cast<double>(sim->paid) / n : 0;
  // The error of the average shrinks with the root of the hands: spread 2 over 10000 hands gives
  // 0.02, printed as 2.0000 %.
  double error = n > 0 ? spread / std::sqrt(n) : 0;
  char percent[48];
  odds_percent_text(exact->pay, exact->total, percent, sizeof percent);
  std::fprintf(out, "  Simulated %llu hands with the door's shuffle:\n",
               static_cast<unsigned long long>(sim->hands));
  // The difference is measured in standard errors, and shown as 0 when there are no hands or no
  // spread.
  std::fprintf(out,
               "    observed return %.4f %%, exact %s %%\n"
               "    standard error %.4f %%, difference %.2f standard errors\n",
               observed * 100, percent, error * 100,
               error > 0 ? (observed - mean) / error : 0.0);
  // An attempt implies at least one hand, so the division by n below is not by zero.
  if (double_up && sim->doubles) {
    std::fprintf(out,
                 "    every win staked once: %llu attempts, higher %llu, "
                 "standoff %llu,\n    lower %llu; observed return %.4f %%\n",
                 static_cast<unsigned long long>(sim->doubles),
                 static_cast<unsigned long long>(sim->double_higher),
                 static_cast<unsigned long long>(sim->double_equal),
                 static_cast<unsigned long long>(sim->double_lower),
                 static_cast<double>(sim->paid_doubling) / n * 100);
  }
}
