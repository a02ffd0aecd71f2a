// Every hold of one deal at once: the counts of the 32 subsets of the dealt
// cards are read from the tables, then the discarded cards are taken out by
// inclusion and exclusion, and the holds are compared exactly.  The tables
// are built by tables.cpp; adding deals up is left to analyze.cpp.
#include "odds/odds.h"

void odds_hold_counts(const OddsTables* t, const uint8_t deal[5],
                      HoldCounts* out) {
  for (int m = 0; m < ODDS_HOLDS; ++m) {
    uint8_t set[5];
    int k = 0;
    for (int i = 0; i < 5; ++i)
      if (m & (1 << i)) set[k++] = deal[i];
    uint32_t* row = out->counts[m];
    if (k == 5) {
      for (int c = 0; c < HAND_RANKS; ++c) row[c] = 0;
      row[t->category[odds_set_rank(set, 5)]] = 1;
      continue;
    }
    const uint32_t* from =
        &t->held[k][static_cast<size_t>(odds_set_rank(set, k)) * HAND_RANKS];
    for (int c = 0; c < HAND_RANKS; ++c) row[c] = from[c];
  }
  // Hands through m that avoid card b: those through m less those through
  // m and b.  After every card the counts avoid all discarded cards so far,
  // so they never go below zero.
  for (int b = 0; b < 5; ++b) {
    int bit = 1 << b;
    for (int m = 0; m < ODDS_HOLDS; ++m) {
      if (m & bit) continue;
      uint32_t* row = out->counts[m];
      const uint32_t* with = out->counts[m | bit];
      for (int c = 0; c < HAND_RANKS; ++c) row[c] -= with[c];
    }
  }
}

uint64_t odds_hold_draws(int deck_size, int mask) {
  return odds_choose(deck_size - 5, 5 - odds_hold_size[mask]);
}

uint64_t odds_hold_pay(const HoldCounts* holds, int mask,
                       const int32_t pays[HAND_RANKS]) {
  uint64_t sum = 0;
  for (int c = 0; c < HAND_RANKS; ++c)
    sum += static_cast<uint64_t>(pays[c]) * holds->counts[mask][c];
  return sum;
}

namespace {

// 1 when hold a is better than hold b: higher expected win, then more
// cards kept, then more often the higher categories, then the lower mask.
// Up to the mask, the order depends only on what the holds lead to, so a
// deal and its suit-renamed twin choose holds with the same outcomes.
int better(const HoldCounts* holds, int a, int b,
           const uint64_t pay[ODDS_HOLDS], const uint64_t draws[ODDS_HOLDS]) {
  OddsWide lhs = static_cast<OddsWide>(pay[a]) * draws[b];
  OddsWide rhs = static_cast<OddsWide>(pay[b]) * draws[a];
  if (lhs != rhs) return lhs > rhs;
  int ka = odds_hold_size[a];
  int kb = odds_hold_size[b];
  if (ka != kb) return ka > kb;
  for (int c = HAND_RANKS - 1; c >= 0; --c) {
    uint64_t ca = holds->counts[a][c] * draws[b];
    uint64_t cb = holds->counts[b][c] * draws[a];
    if (ca != cb) return ca > cb;
  }
  return a < b;
}

void pays_and_draws(const HoldCounts* holds, int deck_size,
                    const int32_t pays[HAND_RANKS], uint64_t pay[ODDS_HOLDS],
                    uint64_t draws[ODDS_HOLDS]) {
  for (int m = 0; m < ODDS_HOLDS; ++m) {
    pay[m] = odds_hold_pay(holds, m, pays);
    draws[m] = odds_hold_draws(deck_size, m);
  }
}

}  // namespace

int odds_best_hold(const HoldCounts* holds, int deck_size,
                   const int32_t pays[HAND_RANKS]) {
  uint64_t pay[ODDS_HOLDS];
  uint64_t draws[ODDS_HOLDS];
  pays_and_draws(holds, deck_size, pays, pay, draws);
  int best = 0;
  for (int m = 1; m < ODDS_HOLDS; ++m)
    if (better(holds, m, best, pay, draws)) best = m;
  return best;
}

void odds_rank_holds(const HoldCounts* holds, int deck_size,
                     const int32_t pays[HAND_RANKS], int order[ODDS_HOLDS]) {
  uint64_t pay[ODDS_HOLDS];
  uint64_t draws[ODDS_HOLDS];
  pays_and_draws(holds, deck_size, pays, pay, draws);
  for (int m = 0; m < ODDS_HOLDS; ++m) order[m] = m;
  for (int i = 1; i < ODDS_HOLDS; ++i)
    for (int j = i; j > 0 && better(holds, order[j], order[j - 1], pay, draws);
         --j) {
      int t = order[j];
      order[j] = order[j - 1];
      order[j - 1] = t;
    }
}
