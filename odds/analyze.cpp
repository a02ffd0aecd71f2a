// The return of a game style under optimal play: every class of deals is
// played with its best hold and the outcomes are added up exactly, with a
// common denominator for holds that draw different numbers of cards.  The
// per-deal work is holds.cpp's; printing is report.cpp's.

#include "odds/odds.h"

namespace {

// Sets and deal classes handed to a thread at a time.
constexpr uint64_t PAID_RUN = 4096;
constexpr uint64_t CLASS_RUN = 512;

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

// What odds_analyze shares with its threads.
struct Work {
  const OddsTables* t;
  const std::vector<DealClass>* classes;
  const int32_t* pays;
  // paid[k][r]: the summed pay of the hands through the k-card set of
  // rank r (k < 5; the hands themselves pay as their category).
  OddsTable<uint64_t> paid[5];
  // unit[j]: scale over the draws of a hold of j cards, so that a hold's
  // summed pay times unit[j] compares holds of any sizes exactly.  With
  // pays up to 32767 and a scale below 2^24 the products stay below 2^40.
  uint64_t unit[6];
  std::vector<uint8_t>* best_holds;
};

// Hands through m that avoid the card of bit: those through m less those
// through m and that card.  After every card the sums avoid all cards
// thrown so far.  (Fixed bounds, so the compiler unrolls it.)
template <int bit>
void take_out(uint64_t pay[ODDS_HOLDS]) {
  for (int high = 0; high < ODDS_HOLDS; high += 2 * bit)
    for (int m = high; m < high + bit; ++m) pay[m] -= pay[m + bit];
}

// The draws of each category after holding mask, by inclusion and
// exclusion over the hold's supersets among the deal's sets (ranks[]).
// The sums run modulo 2^32 and end at counts that fit.
void hold_categories(const OddsTables* t, const uint32_t ranks[ODDS_HOLDS],
                     int mask, uint32_t out[HAND_RANKS]) {
  for (int c = 0; c < HAND_RANKS; ++c) out[c] = 0;
  const int rest = ~mask & (ODDS_HOLDS - 1);
  // Every subset of the thrown cards, the empty one included.
  for (int add = rest;; add = (add - 1) & rest) {
    const int m = mask | add;
    const int size = odds_hold_size[m];
    if (size == 5) {
      out[t->category[ranks[m]]] += odds_hold_size[add] & 1 ? -1u : 1u;
    } else {
      const uint32_t* row =
          &t->held[size][static_cast<size_t>(ranks[m]) * HAND_RANKS];
      if (odds_hold_size[add] & 1)
        for (int c = 0; c < HAND_RANKS; ++c) out[c] -= row[c];
      else
        for (int c = 0; c < HAND_RANKS; ++c) out[c] += row[c];
    }
    if (add == 0) break;
  }
}

// The best hold of one deal: the highest expected win, then the most cards
// kept, then the most often the higher categories, then the lowest mask
// (the order of odds_best_hold).  Only pays are taken through inclusion and
// exclusion; categories only for holds still tied after the cards kept.
int choose_hold(const Work& w, const uint32_t ranks[ODDS_HOLDS],
                const uint64_t pay[ODDS_HOLDS]) {
  uint64_t ev[ODDS_HOLDS];
  for (int m = 0; m < ODDS_HOLDS; ++m)
    ev[m] = pay[m] * w.unit[odds_hold_size[m]];
  int best = 0;
  int ties = 0;
  for (int m = 1; m < ODDS_HOLDS; ++m) {
    if (ev[m] < ev[best]) continue;
    if (ev[m] > ev[best] || odds_hold_size[m] > odds_hold_size[best]) {
      best = m;
      ties = 0;
    } else if (odds_hold_size[m] == odds_hold_size[best]) {
      ties = 1;
    }
  }
  if (!ties) return best;
  // Holds of the same size and expected win: the one that more often ends
  // in the higher categories, and among equal ones the lowest mask.
  uint32_t best_counts[HAND_RANKS];
  int chosen = -1;
  for (int m = 0; m < ODDS_HOLDS; ++m) {
    if (ev[m] != ev[best] || odds_hold_size[m] != odds_hold_size[best])
      continue;
    uint32_t counts[HAND_RANKS];
    hold_categories(w.t, ranks, m, counts);
    int better = chosen < 0;
    for (int c = HAND_RANKS - 1; c >= 0 && chosen >= 0; --c)
      if (counts[c] != best_counts[c]) {
        better = counts[c] > best_counts[c];
        break;
      }
    if (better) {
      chosen = m;
      for (int c = 0; c < HAND_RANKS; ++c) best_counts[c] = counts[c];
    }
  }
  return chosen;
}

void analyze_run(const Work& w, uint64_t first, uint64_t end, PartSums* sums) {
  const OddsTables* t = w.t;
  // A run's sums fit 64 bits: at most CLASS_RUN classes of weight 24 or
  // less times 2^40.
  uint64_t run_pay = 0;
  uint64_t run_by_rank[HAND_RANKS] = {};
  for (uint64_t i = first; i < end; ++i) {
    const DealClass& k = (*w.classes)[i];
    // The ranks of the 32 subsets of the deal, card by card: adding card j
    // (above all cards of m) to m adds C(card, its place in the set).
    uint32_t ranks[ODDS_HOLDS];
    ranks[0] = 0;
    for (int j = 0; j < 5; ++j) {
      const uint64_t* row = odds_binomials.c[k.cards[j]];
      for (int m = 0; m < (1 << j); ++m)
        ranks[m | 1 << j] =
            ranks[m] + static_cast<uint32_t>(row[odds_hold_size[m] + 1]);
    }
    uint64_t pay[ODDS_HOLDS];
    for (int m = 0; m < ODDS_HOLDS - 1; ++m)
      pay[m] = w.paid[odds_hold_size[m]][ranks[m]];
    pay[ODDS_HOLDS - 1] =
        static_cast<uint64_t>(w.pays[t->category[ranks[ODDS_HOLDS - 1]]]);
    take_out<1>(pay);
    take_out<2>(pay);
    take_out<4>(pay);
    take_out<8>(pay);
    take_out<16>(pay);
    int best = choose_hold(w, ranks, pay);
    if (w.best_holds) (*w.best_holds)[i] = static_cast<uint8_t>(best);
    // Each draw of the hold stands for scale / draws of the class's weight.
    uint64_t unit = k.weight * w.unit[odds_hold_size[best]];
    run_pay += pay[best] * unit;
    uint32_t counts[HAND_RANKS];
    hold_categories(t, ranks, best, counts);
    for (int c = 0; c < HAND_RANKS; ++c) run_by_rank[c] += counts[c] * unit;
  }
  sums->pay += run_pay;
  for (int c = 0; c < HAND_RANKS; ++c) sums->by_rank[c] += run_by_rank[c];
}

}  // namespace

int odds_analyze(const OddsTables* t, const std::vector<DealClass>& classes,
                 const int32_t pays[HAND_RANKS], int threads,
                 OddsResult* result, std::vector<uint8_t>* best_holds) {
  if (threads < 1) threads = 1;
  for (int c = 0; c < HAND_RANKS; ++c)
    if (pays[c] < 0 || pays[c] > 32767) return 1;
  const int n = t->deck_size;
  uint64_t scale = 1;
  for (int j = 0; j <= 5; ++j) {
    uint64_t d = odds_choose(n - 5, j);
    scale = scale / gcd64(scale, d) * d;
  }
  Work w;
  w.t = t;
  w.classes = &classes;
  w.best_holds = best_holds;
  w.pays = pays;
  for (int j = 0; j <= 5; ++j) w.unit[j] = scale / odds_choose(n - 5, 5 - j);
  for (int k = 0; k <= 4; ++k) w.paid[k].resize(odds_choose(n, k));
  for (int k = 0; k <= 4; ++k)
    odds_share_work(threads, w.paid[k].size(), PAID_RUN,
                    [&w, t, pays, k](int, uint64_t first, uint64_t end) {
                      for (uint64_t r = first; r < end; ++r) {
                        const uint32_t* row = &t->held[k][r * HAND_RANKS];
                        uint64_t sum = 0;
                        for (int c = 0; c < HAND_RANKS; ++c)
                          sum += static_cast<uint64_t>(pays[c]) * row[c];
                        w.paid[k][r] = sum;
                      }
                    });
  if (best_holds) best_holds->assign(classes.size(), 0);
  // Each thread adds into sums of its own.
  std::vector<PartSums> sums(threads);
  odds_share_work(threads, classes.size(), CLASS_RUN,
                  [&](int worker, uint64_t first, uint64_t end) {
                    analyze_run(w, first, end, &sums[worker]);
                  });
  *result = OddsResult{};
  for (const PartSums& s : sums) {
    result->pay += s.pay;
    for (int c = 0; c < HAND_RANKS; ++c) result->by_rank[c] += s.by_rank[c];
  }
  result->scale = scale;
  result->deals = odds_choose(n, 5);
  result->total = static_cast<OddsWide>(result->deals) * scale;
  result->classes = classes.size();
  for (int c = 0; c < HAND_RANKS; ++c) result->dealt[c] = t->held[0][c];
  return 0;
}

void odds_classes_for(const OddsTables* t, std::vector<DealClass>* out,
                      int threads) {
  odds_deal_classes(t->deck_size, out, threads);
}

void odds_door_pays(uint16_t game_type, int32_t pays[HAND_RANKS]) {
  for (int c = 0; c < HAND_RANKS; ++c)
    pays[c] = pay_multiplier(game_type, static_cast<uint8_t>(c));
}
