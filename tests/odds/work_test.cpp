// Work shared out over the pool of threads: every item once, by workers
// within the number asked for, job after job.
#include <gtest/gtest.h>

#include <atomic>

#include "fixture.h"

// Shares items over several threads and counts how often each was handled, which must be exactly
// once, and how often a worker number fell outside 0 to threads - 1.
TEST(OddsWork, EveryItemIsDoneOnceByAWorkerWithinTheThreads) {
  struct Case {
    int threads;
    uint64_t items;
    uint64_t run;
  };
  // The edges are more threads than items, a run longer than the work, one item over a full run,
  // no items, and a run of 0.
  const Case cases[] = {{1, 1000, 7}, {3, 1000, 7}, {16, 1000, 7},
                        {16, 5, 100}, {4, 0, 10},   {8, 4097, 4096},
                        {2, 1000, 1}, {16, 1, 1},   {5, 999, 0}};
  for (int round = 0; round < 20; ++round)
    for (const Case& c : cases) {
      std::vector<std::atomic<int>> done(c.items);
      std::atomic<int> outside{0};
      odds_share_work(c.threads, c.items, c.run,
                      [&](int worker, uint64_t first, uint64_t end) {
                        if (worker < 0 || worker >= c.threads) ++outside;
                        for (uint64_t i = first; i < end; ++i) ++done[i];
                      });
      uint64_t wrong = 0;
      for (const std::atomic<int>& d : done) wrong += d.load() != 1;
      ASSERT_EQ(wrong, 0u) << c.threads << " threads, " << c.items << " items";
      ASSERT_EQ(outside.load(), 0);
    }
}
