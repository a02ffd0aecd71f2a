// Many nodes on one door directory: sixteen doors at once, each with its
// caller on its own line, play sessions whose hands are known in advance
// and end them at nearly the same moment, round after round.  Afterwards
// the shared record must hold every session: the profit totals, both top
// tens, the all-time records, the last royal flush, and both bulletins
// whole and matching the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "app/app.h"
#include "bbs/bbs.h"
#include "proof/proof.h"

namespace {

using e2e::DeckModel;
using e2e::DoorRun;

const int64_t BASE = e2e::utc_time(2026, 3, 10, 12, 0, 0);
constexpr int NODES = 16;
constexpr int SESSIONS = 2;  // per door and round
constexpr int HANDS = 3;     // per session

// Every thread waits here until all have come, or gives up after a while
// (a node that failed drops out so that the others do not wait for it).
class Meeting {
 public:
  explicit Meeting(int count) : left_(count), count_(count) {}
  void arrive() {
    std::unique_lock<std::mutex> lock(mutex_);
    int gen = generation_;
    if (--left_ == 0) {
      next_generation();
      return;
    }
    cond_.wait_for(lock, std::chrono::seconds(30),
                   [&] { return gen != generation_; });
  }
  void drop() {
    std::unique_lock<std::mutex> lock(mutex_);
    count_--;
    if (--left_ == 0) next_generation();
  }

 private:
  void next_generation() {
    generation_++;
    left_ = count_;
    cond_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable cond_;
  int left_;
  int count_;
  int generation_ = 0;
};

struct Session {
  std::string name;
  int32_t profit;
};

// A seed whose first Draw Poker hand can be held into a royal flush; the
// hold pattern that does it goes to *held.
uint16_t royal_seed(int skip, unsigned* held) {
  for (int seed = 0; seed < 65536; seed++) {
    DeckModel m(static_cast<uint16_t>(seed), GAME_DRAW_POKER);
    m.play(0);
    for (unsigned h = 0; h < 32; h++) {
      if (m.replay(h).final_rank != HAND_ROYAL_FLUSH) continue;
      if (skip-- > 0) break;
      *held = h;
      return static_cast<uint16_t>(seed);
    }
  }
  return 0;
}

struct NodePlan {
  int64_t start;
  std::string last_name;
  int wager;
  std::vector<proof::PlannedSession> sessions;
  int32_t total = 0;
  bool royal = false;
};

NodePlan plan_node(int round, int node, int royal_round, uint16_t royal,
                   unsigned royal_held) {
  NodePlan p;
  bool royal_node = round == royal_round && node == 3 + round % 5;
  uint16_t seed = static_cast<uint16_t>(101 + 977 * (round * NODES + node));
  if (royal_node) seed = royal;
  p.start = e2e::time_for_seed(BASE, seed);
  char last[16];
  std::snprintf(last, sizeof last, "R%02dN%02d", round, node);
  p.last_name = last;
  // A royal flush pays 250 times the wager: one minute keeps the caller
  // clear of the next event.
  p.wager = royal_node ? 1 : 1 + node % 4;
  DeckModel model(seed, GAME_DRAW_POKER);
  unsigned lcg = static_cast<unsigned>(seed) * 2654435761u;
  for (int s = 0; s < SESSIONS; s++) {
    if (s > 0) model.new_session(GAME_DRAW_POKER);
    std::vector<unsigned> holds;
    for (int h = 0; h < HANDS; h++) {
      lcg = lcg * 1103515245u + 12345u;
      holds.push_back((lcg >> 16) & 31);
    }
    if (royal_node && s == 0) holds[0] = royal_held;
    p.sessions.push_back(proof::plan_session(model, holds, p.wager));
    p.total += p.sessions.back().profit;
    p.royal = p.royal || p.sessions.back().royal;
  }
  return p;
}

// Drives one node through its sessions; the sessions' ends meet.
std::string drive(DoorRun& run, const NodePlan& p, Meeting& meeting) {
  if (!run.wait_output(proof::MENU_PROMPT, 0, 20000))
    return "no menu: " + run.stderr_text();
  for (int s = 0; s < SESSIONS; s++) {
    if (!run.send_wait("P", proof::SESSION_PROMPT, 15000))
      return "no session prompt";
    if (!proof::play_hands(run, p.sessions[s]))
      return "a hand went wrong:\n" + run.screen().dump();
    if (!run.send_wait("Q", "Press A", 15000)) return "no closing message";
    meeting.arrive();  // every node ends its session at once
    if (!run.send_wait("x", proof::MENU_PROMPT, 30000))
      return "no menu after the session";
  }
  meeting.arrive();  // and leaves the door at once
  run.send("QY");
  int code = run.wait_exit(30000);
  if (code != 1)
    return "exit code " + std::to_string(code) + "\n" + run.screen().dump();
  return "";
}

// Expected table order: profits of the best (or worst) ten sessions.
std::vector<int32_t> ranked(std::vector<Session> all, bool best) {
  std::stable_sort(all.begin(), all.end(),
                   [&](const Session& a, const Session& b) {
                     return best ? a.profit > b.profit : a.profit < b.profit;
                   });
  std::vector<int32_t> out;
  for (size_t i = 0; i < all.size() && i < SCORE_RANKED; i++)
    out.push_back(all[i].profit);
  return out;
}

void expect_table(const GameData& d, const std::vector<Session>& all,
                  bool best) {
  std::multimap<std::pair<std::string, int32_t>, int> sessions;
  for (const Session& s : all) sessions.insert({{s.name, s.profit}, 0});
  std::vector<int32_t> want = ranked(all, best);
  for (size_t i = 0; i < want.size(); i++) {
    std::string name =
        proof::field(best ? d.top_name[i] : d.worst_name[i], SCORE_NAME_SIZE);
    int32_t profit = best ? d.top_profit[i] : d.worst_profit[i];
    EXPECT_EQ(profit, want[i]) << (best ? "top " : "worst ") << i;
    auto it = sessions.find({name, profit});
    EXPECT_NE(it, sessions.end())
        << "slot " << i << " holds no session: " << name << " " << profit;
    if (it != sessions.end()) sessions.erase(it);
  }
}

TEST(Nodes, SixteenDoorsEndingTogetherLoseNoUpdate) {
  const int rounds = 2 * proof::scale();
  proof::TempDir shared;
  ASSERT_FALSE(shared.path().empty());
  // Last month's record: the sixteen doors of the first round start the
  // new month together, and it must be started once only.
  const int32_t OLD_TOTAL = 1000;
  {
    GameData old = {};
    old.version = GAME_DATA_VERSION;
    old.total_profit = OLD_TOTAL;
    old.month_profit = 500;
    old.table_month = 1;  // February
    for (int i = 0; i < SCORE_RANKED; i++) {
      std::snprintf(old.top_name[i], SCORE_NAME_SIZE, "February Player");
      old.top_profit[i] = 900 - i;
      std::snprintf(old.worst_name[i], SCORE_NAME_SIZE, "February Player");
      old.worst_profit[i] = -900 + i;
    }
    std::ofstream out(shared.file("HOLDDRAW.DAT"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&old), sizeof old);
  }
  unsigned held_a = 0, held_b = 0;
  uint16_t royal_a = royal_seed(0, &held_a);
  uint16_t royal_b = royal_seed(1, &held_b);
  ASSERT_NE(royal_a, royal_b);

  std::vector<Session> all;
  std::string last_royal;
  int sessions_played = 0;
  for (int r = 0; r < rounds; r++) {
    // A royal flush in the last two rounds: the later one must be kept.
    int royal_round = r == rounds - 2 ? r : r == rounds - 1 ? r : -1;
    uint16_t royal = r == rounds - 1 ? royal_b : royal_a;
    unsigned held = r == rounds - 1 ? held_b : held_a;
    std::vector<NodePlan> plans;
    std::vector<std::unique_ptr<DoorRun>> runs;
    for (int n = 0; n < NODES; n++) {
      plans.push_back(plan_node(r, n, royal_round, royal, held));
      e2e::DoorFiles files;
      files.last = plans[n].last_name;
      files.min_bet = plans[n].wager;
      files.event_in = 1400;
      auto run = std::make_unique<DoorRun>(plans[n].start);
      run->write_files(files);
      run->write_file("HOLDDRAW.CFG",
                      proof::node_config(shared.path(), plans[n].wager, 10));
      // Half the callers on a socket the door inherits (telnet or raw), half
      // on pipes.
      if (n % 2) run->caller_on_socket(5);
      runs.push_back(std::move(run));
    }
    // Every door is started before any thread runs (fork in one thread).
    for (int n = 0; n < NODES; n++) {
      std::vector<std::string> args = {"HOLDDRAW.CFG"};
      if (n % 2) args.insert(args.end(), {"--socket", "5"});
      if (n % 4 == 3) args.insert(args.end(), {"--telnet", "off"});
      ASSERT_TRUE(runs[n]->start(args));
    }
    Meeting meeting(NODES);
    std::vector<std::string> errors(NODES);
    std::vector<std::thread> threads;
    for (int n = 0; n < NODES; n++) {
      threads.emplace_back([&, n] {
        errors[n] = drive(*runs[n], plans[n], meeting);
        if (!errors[n].empty()) meeting.drop();
      });
    }
    for (auto& t : threads) t.join();
    for (int n = 0; n < NODES; n++) {
      ASSERT_EQ(errors[n], "") << "round " << r << " node " << n;
      // The exit record carries the minutes the node's hands left.
      std::string rec = runs[n]->read_file("EXITINFO.BBS");
      ASSERT_EQ(rec.size(), static_cast<size_t>(e2e::EXIT_V1_SIZE));
      int16_t left = static_cast<int16_t>(
          static_cast<uint8_t>(rec[e2e::EXIT_V1_LEFT]) |
          (static_cast<uint8_t>(rec[e2e::EXIT_V1_LEFT + 1]) << 8));
      EXPECT_EQ(left, 60 + plans[n].total) << "node " << n;
      EXPECT_EQ(runs[n]->read_file("stderr.txt"), "");
      for (const auto& s : plans[n].sessions) {
        all.push_back({"Test " + plans[n].last_name, s.profit});
        sessions_played++;
      }
      if (plans[n].royal) last_royal = "Test " + plans[n].last_name;
    }
  }

  GameData d;
  ASSERT_TRUE(proof::read_record(shared.file("HOLDDRAW.DAT"), &d));
  int64_t sum = 0;
  int32_t best = INT32_MIN, worst = INT32_MAX;
  for (const Session& s : all) {
    sum += s.profit;
    best = std::max(best, s.profit);
    worst = std::min(worst, s.profit);
  }
  EXPECT_EQ(proof::num(d.month_profit), sum) << "a session's profit was lost";
  EXPECT_EQ(proof::num(d.total_profit), OLD_TOTAL + sum);
  EXPECT_EQ(proof::num(d.table_month), 2) << "March";
  expect_table(d, all, true);
  expect_table(d, all, false);
  EXPECT_EQ(proof::num(d.best_ever_profit), std::max(best, 0));
  EXPECT_EQ(proof::num(d.worst_ever_profit), std::min(worst, 0));
  ASSERT_FALSE(last_royal.empty());
  EXPECT_EQ(proof::field(d.royal_name, SCORE_NAME_SIZE), last_royal);
  EXPECT_EQ(proof::num(d.royal_game), GAME_DRAW_POKER);

  auto want = proof::bulletins_for(d);
  EXPECT_EQ(proof::slurp(shared.file("HOLDDRAW.ASC")), want.first);
  EXPECT_EQ(proof::slurp(shared.file("HOLDDRAW.ANS")), want.second);
  EXPECT_EQ(proof::temporaries_in(shared.path()), std::vector<std::string>{});
  EXPECT_FALSE(proof::file_exists(shared.file("HOLDDRAW.LOG")));
  std::printf(
      "[ figures  ] nodes %d, rounds %d, sessions %d, month profit %ld\n",
      NODES, rounds, sessions_played, static_cast<long>(sum));
}

}  // namespace
