// Hand ranking speed: evaluate_hand over every five-card hand of each game
// type's deck, beside the plain reference ranking of the tests.  Reports
// hands per second (items_per_second) and a rank checksum per game type
// that changes whenever a single result does.  A second figure deals
// seeded hands as the door does (one shuffle, five cards) and prints a
// signature that changes whenever dealing or ranking does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "poker/poker.h"
#include "tests/poker/reference_eval.h"

namespace {

// Every five-card hand of the game's deck, in deck order.
const std::vector<Hand>& all_hands(uint16_t game) {
  static std::vector<Hand> cache[GAME_TYPES];
  std::vector<Hand>& hands = cache[game];
  if (!hands.empty()) return hands;
  Deck d{};
  build_deck(&d, game);
  const int n = d.count;
  Hand h{};
  int i[5];
  for (i[0] = 0; i[0] < n; ++i[0])
    for (i[1] = i[0] + 1; i[1] < n; ++i[1])
      for (i[2] = i[1] + 1; i[2] < n; ++i[2])
        for (i[3] = i[2] + 1; i[3] < n; ++i[3])
          for (i[4] = i[3] + 1; i[4] < n; ++i[4]) {
            for (int k = 0; k < 5; ++k) {
              h.values[k + 1] = d.values[i[k]];
              h.suits[k + 1] = d.suits[i[k]];
            }
            hands.push_back(h);
          }
  return hands;
}

template <HandRank (*Rank)(const Hand*, uint16_t)>
void every_hand(benchmark::State& state) {
  const uint16_t game = static_cast<uint16_t>(state.range(0));
  const std::vector<Hand>& hands = all_hands(game);
  uint64_t checksum = 0;
  for (auto _ : state) {
    checksum = 0;
    for (size_t k = 0; k < hands.size(); ++k) {
      checksum = checksum * 31 + Rank(&hands[k], game);
    }
    benchmark::DoNotOptimize(checksum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(hands.size()));
  state.SetLabel(game_type_names[game]);
  state.counters["checksum"] = static_cast<double>(checksum % 1000000007u);
}

HandRank fast(const Hand* h, uint16_t game) {
  return evaluate_hand(h, game);
}
HandRank plain(const Hand* h, uint16_t game) {
  return reference::evaluate(h, game);
}

BENCHMARK(every_hand<fast>)
    ->Name("evaluate_hand")
    ->DenseRange(GAME_DRAW_POKER, GAME_DEUCES_WILD)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(every_hand<plain>)
    ->Name("reference_evaluate")
    ->DenseRange(GAME_DRAW_POKER, GAME_DEUCES_WILD)
    ->Unit(benchmark::kMillisecond);

// From seed 1, 1000 hands of the game: shuffle the one deck as it stands,
// rank positions 0 to 4.
void seeded_deals(benchmark::State& state) {
  const uint16_t game = static_cast<uint16_t>(state.range(0));
  uint64_t signature = 0;
  for (auto _ : state) {
    seed_random(1);
    Deck d{};
    signature = 0;
    for (int n = 0; n < 1000; ++n) {
      shuffle_deck(&d, game);
      Hand h{};
      for (int p = 1; p <= 5; ++p) {
        h.values[p] = d.values[p - 1];
        h.suits[p] = d.suits[p - 1];
        signature = signature * 131 + h.values[p] * 5u + h.suits[p];
      }
      signature = signature * 131 + evaluate_hand(&h, game);
    }
    benchmark::DoNotOptimize(signature);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
  state.SetLabel(game_type_names[game]);
  state.counters["signature"] = static_cast<double>(signature % 1000000007u);
}
BENCHMARK(seeded_deals)
    ->DenseRange(GAME_DRAW_POKER, GAME_DEUCES_WILD)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
