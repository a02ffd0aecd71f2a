// The return of a game style under optimal play: every class of deals is
// played with its best hold and the outcomes are added up exactly, with a
// common denominator for holds that draw different numbers of cards.  The
// per-deal work is holds.cpp's; printing is report.cpp's.
#include <thread>

#include "odds/odds.h"

namespace {

uint64_t gcd64(uint64_t a, uint64_t b) {
  while (b) {
    uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

struct PartSums {
  OddsWide pay = 0;
  OddsWide by_rank[HAND_RANKS] = {};
};

void analyze_part(const OddsTables* t, const std::vector<DealClass>& classes,
                  const int32_t pays[HAND_RANKS], uint64_t scale, int part,
                  int parts, PartSums* sums, std::vector<uint8_t>* best_holds) {
  HoldCounts holds;
  uint64_t per_draws[6];
  for (int j = 0; j <= 5; ++j)
    per_draws[j] = scale / odds_choose(t->deck_size - 5, j);
  for (size_t i = part; i < classes.size(); i += parts) {
    const DealClass& k = classes[i];
    odds_hold_counts(t, k.cards, &holds);
    int best = odds_best_hold(&holds, t->deck_size, pays);
    if (best_holds) (*best_holds)[i] = static_cast<uint8_t>(best);
    // Each draw of the hold stands for scale / draws of the class's weight.
    uint64_t unit = k.weight * per_draws[5 - __builtin_popcount(best)];
    sums->pay +=
        static_cast<OddsWide>(odds_hold_pay(&holds, best, pays)) * unit;
    for (int c = 0; c < HAND_RANKS; ++c)
      sums->by_rank[c] += static_cast<OddsWide>(holds.counts[best][c]) * unit;
  }
}

}  // namespace

int odds_analyze(const OddsTables* t, const std::vector<DealClass>& classes,
                 const int32_t pays[HAND_RANKS], int threads,
                 OddsResult* result, std::vector<uint8_t>* best_holds) {
  if (threads < 1) threads = 1;
  uint64_t scale = 1;
  for (int j = 0; j <= 5; ++j) {
    uint64_t d = odds_choose(t->deck_size - 5, j);
    scale = scale / gcd64(scale, d) * d;
  }
  if (best_holds) best_holds->assign(classes.size(), 0);
  std::vector<PartSums> sums(threads);
  if (threads == 1) {
    analyze_part(t, classes, pays, scale, 0, 1, &sums[0], best_holds);
  } else {
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (int p = 0; p < threads; ++p)
      pool.emplace_back(analyze_part, t, std::cref(classes), pays, scale, p,
                        threads, &sums[p], best_holds);
    for (std::thread& th : pool) th.join();
  }
  *result = OddsResult{};
  for (const PartSums& s : sums) {
    result->pay += s.pay;
    for (int c = 0; c < HAND_RANKS; ++c) result->by_rank[c] += s.by_rank[c];
  }
  result->scale = scale;
  result->deals = odds_choose(t->deck_size, 5);
  result->total = static_cast<OddsWide>(result->deals) * scale;
  result->classes = classes.size();
  return 0;
}

void odds_classes_for(const OddsTables* t, std::vector<DealClass>* out) {
  if (t->suits_alike)
    odds_deal_classes(t->deck_size, out);
  else
    odds_every_deal(t->deck_size, out);
}

void odds_door_pays(uint16_t game_type, int32_t pays[HAND_RANKS]) {
  for (int c = 0; c < HAND_RANKS; ++c)
    pays[c] = pay_multiplier(game_type, static_cast<uint8_t>(c));
}
