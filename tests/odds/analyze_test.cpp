// The return under optimal play: the published figures of standard pay
// tables reproduced through the pay-table file and the door's evaluation,
// and the consistency of the exact sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "fixture.h"

namespace {

// The percentage printed on the return line of odds_main's report.
std::string printed_return(const std::string& out) {
  const std::string key = "Return under optimal play: ";
  size_t at = out.find(key);
  if (at == std::string::npos) return "";
  size_t eq = out.find(" = ", at);
  size_t pc = out.find(" %", eq);
  if (eq == std::string::npos || pc == std::string::npos) return "";
  return out.substr(eq + 3, pc - eq - 3);
}

const char kJacks96[] =
    "# jacks or better, full pay\n"
    "game draw\n"
    "ROYAL_FLUSH 800\nSTRAIGHT_FLUSH 50\nFOUR_OF_A_KIND 25\nFULL_HOUSE 9\n"
    "FLUSH 6\nSTRAIGHT 4\nTHREE_OF_A_KIND 3\nTWO_PAIR 2\nJACKS_OR_BETTER 1\n";
const char kJacks85[] =
    "game draw\n"
    "ROYAL_FLUSH 800\nSTRAIGHT_FLUSH 50\nFOUR_OF_A_KIND 25\nFULL_HOUSE 8\n"
    "FLUSH 5\nSTRAIGHT 4\nTHREE_OF_A_KIND 3\nTWO_PAIR 2\nJACKS_OR_BETTER 1\n";
const char kJacks65[] =
    "game draw\n"
    "ROYAL_FLUSH 800\nSTRAIGHT_FLUSH 50\nFOUR_OF_A_KIND 25\nFULL_HOUSE 6\n"
    "FLUSH 5\nSTRAIGHT 4\nTHREE_OF_A_KIND 3\nTWO_PAIR 2\nJACKS_OR_BETTER 1\n";
const char kDeucesFullPay[] =
    "game deuces\n"
    "ROYAL_FLUSH 800\nFOUR_DEUCES 200\nROYAL_FLUSH_WITH_WILD 25\n"
    "FIVE_OF_A_KIND 15\nSTRAIGHT_FLUSH 9\nFOUR_OF_A_KIND 5\nFULL_HOUSE 3\n"
    "FLUSH 2\nSTRAIGHT 2\nTHREE_OF_A_KIND 1\n";

}  // namespace

TEST(OddsAnalyze, PublishedReturnsOfStandardPayTables) {
  struct Case {
    const char* name;
    const char* table;
    const char* percent;
  };
  const Case cases[] = {
      {"jacks 9/6", kJacks96, "99.5439"},
      {"jacks 8/5", kJacks85, "97.2984"},
      {"jacks 6/5", kJacks65, "94.9961"},
      {"deuces full pay", kDeucesFullPay, "100.7620"},
  };
  std::string dir = scratch_dir();
  ASSERT_FALSE(dir.empty());
  const std::string threads = std::to_string(test_threads());
  for (const Case& c : cases) {
    std::string path = dir + "/table.txt";
    write_text(path, c.table);
    MainRun run = run_odds({"--paytable", path, "--threads", threads});
    EXPECT_EQ(run.code, 0) << c.name << ": " << run.err;
    EXPECT_EQ(printed_return(run.out), c.percent) << c.name << "\n" << run.out;
    std::remove(path.c_str());
  }
  rmdir(dir.c_str());
}

TEST(OddsAnalyze, SumsAreExactAndDoubleUpPlaysLikeDrawPoker) {
  int32_t pays[HAND_RANKS];
  OddsResult results[GAME_TYPES];
  for (uint16_t g = 0; g < GAME_TYPES; ++g) {
    const OddsTables& t = game_tables(g);
    std::vector<DealClass> classes;
    odds_classes_for(&t, &classes);
    odds_door_pays(g, pays);
    OddsResult& r = results[g];
    ASSERT_EQ(odds_analyze(&t, classes, pays, test_threads(), &r, nullptr), 0);
    EXPECT_EQ(r.deals, odds_choose(t.deck_size, 5));
    EXPECT_EQ(r.total, static_cast<OddsWide>(r.deals) * r.scale);
    OddsWide hits = 0;
    OddsWide paid = 0;
    for (int c = 0; c < HAND_RANKS; ++c) {
      hits += r.by_rank[c];
      paid += r.by_rank[c] * static_cast<OddsWide>(pays[c]);
    }
    EXPECT_EQ(hits, r.total) << "game " << g;
    EXPECT_EQ(paid, r.pay) << "game " << g;
    // The scale divides by every hold's number of draws.
    for (int j = 0; j <= 5; ++j)
      EXPECT_EQ(r.scale % odds_choose(t.deck_size - 5, j), 0u);
  }
  EXPECT_EQ(results[GAME_DOUBLE_UP].pay, results[GAME_DRAW_POKER].pay);
  EXPECT_EQ(results[GAME_DOUBLE_UP].total, results[GAME_DRAW_POKER].total);
  // One thread and many give the same sums.
  const OddsTables& t = game_tables(GAME_WILD_POKER);
  std::vector<DealClass> classes;
  odds_classes_for(&t, &classes);
  odds_door_pays(GAME_WILD_POKER, pays);
  OddsResult single;
  odds_analyze(&t, classes, pays, 1, &single, nullptr);
  EXPECT_EQ(single.pay, results[GAME_WILD_POKER].pay);
  for (int c = 0; c < HAND_RANKS; ++c)
    EXPECT_EQ(single.by_rank[c], results[GAME_WILD_POKER].by_rank[c]);
}

TEST(OddsAnalyze, RenamedSuitsGiveTheSameBestWin) {
  // A deal and its canonical form must have equally good best holds: the
  // analysis stands every class for all its deals on that.
  std::mt19937 random(7);
  for (uint16_t g : {GAME_DRAW_POKER, GAME_WILD_POKER, GAME_DEUCES_WILD}) {
    const OddsTables& t = game_tables(g);
    int32_t pays[HAND_RANKS];
    odds_door_pays(g, pays);
    for (int d = 0; d < 300; ++d) {
      std::vector<uint8_t> deck;
      for (int c = 0; c < t.deck_size; ++c)
        deck.push_back(static_cast<uint8_t>(c));
      std::shuffle(deck.begin(), deck.end(), random);
      uint8_t deal[5];
      std::copy(deck.begin(), deck.begin() + 5, deal);
      std::sort(deal, deal + 5);
      uint8_t canon[5];
      odds_canonical(deal, canon, nullptr);
      HoldCounts a;
      HoldCounts b;
      odds_hold_counts(&t, deal, &a);
      odds_hold_counts(&t, canon, &b);
      int best_a = odds_best_hold(&a, t.deck_size, pays);
      int best_b = odds_best_hold(&b, t.deck_size, pays);
      EXPECT_EQ(static_cast<OddsWide>(odds_hold_pay(&a, best_a, pays)) *
                    odds_hold_draws(t.deck_size, best_b),
                static_cast<OddsWide>(odds_hold_pay(&b, best_b, pays)) *
                    odds_hold_draws(t.deck_size, best_a))
          << "game " << g << " deal " << d;
    }
  }
}

TEST(OddsAnalyze, SuitClassesAgreeWithEveryDealOnItsOwn) {
  // The analysis used when rules would not treat suits alike: every one of
  // the 2,598,960 deals with weight 1 must give the very same sums.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "every deal on its own takes minutes in a sanitizer build";
#endif
  const OddsTables& t = game_tables(GAME_DEUCES_WILD);
  int32_t pays[HAND_RANKS];
  odds_door_pays(GAME_DEUCES_WILD, pays);
  std::vector<DealClass> classes;
  std::vector<DealClass> every;
  odds_deal_classes(t.deck_size, &classes);
  odds_every_deal(t.deck_size, &every);
  ASSERT_EQ(every.size(), odds_choose(t.deck_size, 5));
  OddsResult by_class;
  OddsResult by_deal;
  odds_analyze(&t, classes, pays, test_threads(), &by_class, nullptr);
  odds_analyze(&t, every, pays, test_threads(), &by_deal, nullptr);
  EXPECT_EQ(by_deal.classes, every.size());
  EXPECT_EQ(by_deal.pay, by_class.pay);
  EXPECT_EQ(by_deal.total, by_class.total);
  for (int c = 0; c < HAND_RANKS; ++c)
    EXPECT_EQ(by_deal.by_rank[c], by_class.by_rank[c]) << "rank " << c;
}
