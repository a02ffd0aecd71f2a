// The return under optimal play: the published figures of standard pay
// tables reproduced through the pay-table file and the door's evaluation,
// and the consistency of the exact sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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

// The "Category as dealt" rows of each game style in odds_main's report,
// by game name: (category, deals), and the "Every deal" figure.
struct DealtBlock {
  std::vector<std::pair<std::string, uint64_t>> rows;
  uint64_t every = 0;
};
std::map<std::string, DealtBlock> printed_dealt(const std::string& out) {
  std::map<std::string, DealtBlock> blocks;
  std::string game;
  int inside = 0;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line[0] != ' ') {
      game = line.substr(0, line.find(','));
    } else if (line.rfind("  Category as dealt ", 0) == 0) {
      inside = 1;
    } else if (inside && line.size() > 24) {
      std::string name = line.substr(2, 22);
      name.erase(name.find_last_not_of(' ') + 1);
      uint64_t deals = std::strtoull(line.c_str() + 24, nullptr, 10);
      if (name == "Every deal") {
        blocks[game].every = deals;
        inside = 0;
      } else {
        blocks[game].rows.emplace_back(name, deals);
      }
    }
  }
  return blocks;
}

}  // namespace

TEST(OddsAnalyze, DealtCategoriesMatchThePublishedCensus) {
  using Rows = std::vector<std::pair<std::string, uint64_t>>;
  // The classic census of 2,598,960 deals, with one pair split by the
  // door's pay table: jacks to aces are 4 of the 13 pair values
  // (1,098,240 x 4 / 13 = 337,920); tens and lower (760,320) pay nothing
  // and join the 1,302,540 hands of no pair.
  const Rows draw = {{"Royal Flush", 4},
                     {"Straight Flush", 36},
                     {"Four of a Kind", 624},
                     {"Full House", 3744},
                     {"Flush", 5108},
                     {"Straight", 10200},
                     {"Three of a Kind", 54912},
                     {"Two Pair", 123552},
                     {"Jacks or Better", 337920},
                     {"Nothing", 2062860}};
  // 53 cards: the 2,598,960 deals without the joker rank as above (every
  // pair pays nothing), plus the joker with 4 of the 52 cards (270,725):
  // royal 4 suits x 5 four-card parts of ten to ace = 20; five of a kind
  // 13; straight flush 4 x 36 four-value sets that fit a straight but no
  // royal = 144 (41 such sets in all); four of a kind 13 x 4 x 48 = 2496;
  // full house C(13,2) x 6 x 6 = 2808; flush 4 x (C(13,4) - 41) = 2696;
  // straight 41 x (4^4 - 4) = 10332; three of a kind 13 x 6 x C(12,2) x 16
  // = 82368; and 674 x 252 = 169848 that make only a pair, which pays
  // nothing here.
  const Rows wild = {
      {"Royal Flush", 4 + 20},      {"Five of a Kind", 13},
      {"Straight Flush", 36 + 144}, {"Four of a Kind", 624 + 2496},
      {"Full House", 3744 + 2808},  {"Flush", 5108 + 2696},
      {"Straight", 10200 + 10332},  {"Three of a Kind", 54912 + 82368},
      {"Two Pair", 123552},         {"Nothing", 1098240 + 1302540 + 169848}};
  // The published deuces-wild census of 2,598,960 deals.
  const Rows deuces = {{"Royal Flush", 4},
                       {"Four Deuces", 48},
                       {"Royal Flush with Wild", 480},
                       {"Five of a Kind", 624},
                       {"Straight Flush", 2068},
                       {"Four of a Kind", 31552},
                       {"Full House", 12672},
                       {"Flush", 14472},
                       {"Straight", 62232},
                       {"Three of a Kind", 355080},
                       {"Nothing", 2119728}};
  MainRun run = run_odds({"--threads", std::to_string(test_threads())});
  ASSERT_EQ(run.code, 0) << run.err;
  std::map<std::string, DealtBlock> blocks = printed_dealt(run.out);
  const std::pair<const char*, const Rows*> games[] = {
      {"Draw Poker", &draw},
      {"Double Up", &draw},
      {"Wild Poker", &wild},
      {"Deuces Wild", &deuces}};
  ASSERT_EQ(blocks.size(), 4u) << run.out;
  for (const auto& [name, rows] : games) {
    const DealtBlock& b = blocks[name];
    EXPECT_EQ(b.rows, *rows) << name;
    uint64_t sum = 0;
    for (const auto& row : b.rows) sum += row.second;
    uint64_t deals = std::string(name) == "Wild Poker" ? 2869685 : 2598960;
    EXPECT_EQ(sum, deals) << name;
    EXPECT_EQ(b.every, deals) << name;
  }
}

TEST(OddsAnalyze, ChosenHoldsAreTheBestOfAll32ComparedInFull) {
  // The analysis compares holds on their pays alone and works categories
  // out only for ties; the full comparison of odds_best_hold over all 32
  // holds' categories must pick the very same mask for every class.
#if defined(__SANITIZE_ADDRESS__)
  const size_t step = 17;
#else
  const size_t step = 1;
#endif
  for (uint16_t g : {GAME_DRAW_POKER, GAME_WILD_POKER, GAME_DEUCES_WILD}) {
    const OddsTables& t = game_tables(g);
    std::vector<DealClass> classes;
    odds_classes_for(&t, &classes);
    int32_t pays[HAND_RANKS];
    odds_door_pays(g, pays);
    OddsResult r;
    std::vector<uint8_t> best;
    ASSERT_EQ(odds_analyze(&t, classes, pays, test_threads(), &r, &best), 0);
    ASSERT_EQ(best.size(), classes.size());
    size_t differ = 0;
    for (size_t i = 0; i < classes.size(); i += step) {
      HoldCounts holds;
      odds_hold_counts(&t, classes[i].cards, &holds);
      differ += odds_best_hold(&holds, t.deck_size, pays) != best[i];
    }
    EXPECT_EQ(differ, 0u) << "game " << g;
  }
  // Pays outside a pay-table file's range are refused.
  const OddsTables& t = game_tables(GAME_DRAW_POKER);
  std::vector<DealClass> classes;
  odds_classes_for(&t, &classes);
  int32_t pays[HAND_RANKS] = {};
  pays[HAND_ROYAL_FLUSH] = 32768;
  OddsResult r;
  EXPECT_EQ(odds_analyze(&t, classes, pays, 1, &r, nullptr), 1);
}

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
