// The records tool while nodes play: four doors on one door directory end
// their sessions while holddraw-records takes a caller out of the tables
// again and again.  No session's update is lost to a removal's save and no
// removal to a session's, the record and all three bulletins stay whole,
// and once the doors have left the last removal leaves every other
// session in both tables.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "app/app.h"
#include "bbs/bbs.h"
#include "proof/proof.h"
#include "recordtool/recordtool_fixture.h"

namespace {

using e2e::DeckModel;
using e2e::DoorRun;

const int64_t BASE = e2e::utc_time(2026, 3, 10, 12, 0, 0);
constexpr int NODES = 4;
constexpr int SESSIONS = 2;  // per door
constexpr int HANDS = 2;     // per session
const char CHEAT[] = "Test Cheat";

struct NodePlan {
  std::string last_name;
  std::vector<proof::PlannedSession> sessions;
};

NodePlan plan_node(int round, int node, uint16_t seed) {
  NodePlan p;
  p.last_name = node == 0
                    ? "Cheat"
                    : "R" + std::to_string(round) + "N" + std::to_string(node);
  DeckModel model(seed, GAME_DRAW_POKER);
  for (int s = 0; s < SESSIONS; s++) {
    if (s > 0) model.new_session(GAME_DRAW_POKER);
    std::vector<unsigned> holds;
    for (int h = 0; h < HANDS; h++) holds.push_back((seed >> (h + s)) & 31u);
    p.sessions.push_back(proof::plan_session(model, holds, 1 + node % 3));
  }
  return p;
}

std::string drive(DoorRun& run, const NodePlan& p) {
  if (!run.wait_output(proof::MENU_PROMPT, 0, 20000))
    return "no menu: " + run.stderr_text();
  for (const proof::PlannedSession& s : p.sessions) {
    if (!run.send_wait("P", proof::SESSION_PROMPT, 15000))
      return "no session prompt";
    if (!proof::play_hands(run, s)) return "a hand went wrong";
    if (!run.send_wait("Q", "Press A", 30000)) return "no closing message";
    if (!run.send_wait("x", proof::MENU_PROMPT, 30000))
      return "no menu after the session";
  }
  run.send("QY");
  int code = run.wait_exit(30000);
  return code == 1 ? "" : "exit code " + std::to_string(code);
}

// The (name, profit) pairs of a table's filled places, sorted.
std::vector<std::pair<std::string, int32_t>> places(const GameData& d,
                                                    int best) {
  std::vector<std::pair<std::string, int32_t>> out;
  for (int i = 0; i < SCORE_RANKED; i++) {
    const char* name = best ? d.top_name[i] : d.worst_name[i];
    if (name[0] != 0)
      out.push_back({proof::field(name, SCORE_NAME_SIZE),
                     static_cast<int32_t>(proof::num(
                         best ? d.top_profit[i] : d.worst_profit[i]))});
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct Figures {
  int tool_runs = 0;
  int tool_removals = 0;
};

// One round on a fresh door directory: the cheat's places and record
// first (two of the best table's ten places, so that with every session
// to come no place falls off the end), then the doors and the tool.
void play_round(int round, Figures* figures) {
  proof::TempDir shared;
  ASSERT_FALSE(shared.path().empty());
  const std::string config = shared.file("tool.cfg");
  const std::string html = shared.file("scores.html");
  const std::string extra = "HTML_SCORE_FILE " + html + "\n";
  {
    GameData d = {};
    d.version = GAME_DATA_VERSION;
    d.table_month = 2;  // March, the doors' month
    d.month_profit = 123;
    d.total_profit = 4567;
    std::snprintf(d.top_name[0], SCORE_NAME_SIZE, "%s", CHEAT);
    d.top_profit[0] = 40;
    std::snprintf(d.top_name[1], SCORE_NAME_SIZE, "%s", CHEAT);
    d.top_profit[1] = 10;
    std::snprintf(d.worst_name[0], SCORE_NAME_SIZE, "%s", CHEAT);
    d.worst_profit[0] = -40;
    std::snprintf(d.best_ever_name, SCORE_NAME_SIZE, "%s", CHEAT);
    d.best_ever_profit = 400;
    std::ofstream out(shared.file("HOLDDRAW.DAT"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&d), sizeof d);
  }
  std::ofstream(config) << proof::node_config(shared.path(), 1, 10,
                                              extra.c_str());

  std::vector<NodePlan> plans;
  std::vector<std::unique_ptr<DoorRun>> runs;
  for (int n = 0; n < NODES; n++) {
    uint16_t seed = static_cast<uint16_t>(313 + 4099 * (round * NODES + n));
    plans.push_back(plan_node(round, n, seed));
    e2e::DoorFiles files;
    files.last = plans[n].last_name;
    files.event_in = 1400;
    auto run = std::make_unique<DoorRun>(e2e::time_for_seed(BASE, seed));
    run->write_files(files);
    run->write_file("HOLDDRAW.CFG", proof::node_config(shared.path(), 1 + n % 3,
                                                       10, extra.c_str()));
    runs.push_back(std::move(run));
  }
  // Every door is started before any thread runs (fork in one thread).
  for (int n = 0; n < NODES; n++) ASSERT_TRUE(runs[n]->start({"HOLDDRAW.CFG"}));
  std::atomic<bool> doors_done{false};
  std::vector<std::string> tool_errors;
  std::thread tool([&] {
    do {
      recordtool_test::ToolRun run =
          recordtool_test::run_tool(shared.path(), {config, "remove", CHEAT});
      figures->tool_runs++;
      // 3: the cheat held nothing at that moment.
      if (run.code != 0 && run.code != 3) tool_errors.push_back(run.err);
      if (run.out.find(" removed; ") != std::string::npos)
        figures->tool_removals++;
    } while (!doors_done);
  });
  std::vector<std::string> errors(NODES);
  std::vector<std::thread> threads;
  for (int n = 0; n < NODES; n++)
    threads.emplace_back([&, n] { errors[n] = drive(*runs[n], plans[n]); });
  for (auto& t : threads) t.join();
  doors_done = true;
  tool.join();

  std::vector<std::pair<std::string, int32_t>> others;  // not the cheat's
  int64_t sum = 0;
  for (int n = 0; n < NODES; n++) {
    ASSERT_EQ(errors[n], "") << "node " << n;
    EXPECT_EQ(runs[n]->read_file("stderr.txt"), "");
    for (const proof::PlannedSession& s : plans[n].sessions) {
      sum += s.profit;
      if (n != 0) others.push_back({"Test " + plans[n].last_name, s.profit});
    }
  }
  std::sort(others.begin(), others.end());
  EXPECT_TRUE(tool_errors.empty()) << tool_errors.front();
  recordtool_test::ToolRun last =
      recordtool_test::run_tool(shared.path(), {config, "remove", CHEAT});
  ASSERT_TRUE(last.code == 0 || last.code == 3) << last.code << last.err;

  GameData d;
  ASSERT_TRUE(proof::read_record(shared.file("HOLDDRAW.DAT"), &d));
  // A removal saved over a session, or a session over a removal, would
  // show here: the totals count every session and only those.
  EXPECT_EQ(proof::num(d.month_profit), 123 + sum)
      << "a session's profit was lost";
  EXPECT_EQ(proof::num(d.total_profit), 4567 + sum);
  EXPECT_EQ(places(d, 1), others);
  EXPECT_EQ(places(d, 0), others);
  EXPECT_NE(proof::field(d.best_ever_name, SCORE_NAME_SIZE), CHEAT);
  EXPECT_NE(proof::field(d.worst_ever_name, SCORE_NAME_SIZE), CHEAT);

  auto want = proof::bulletins_for(d);
  EXPECT_EQ(proof::slurp(shared.file("HOLDDRAW.ASC")), want.first);
  EXPECT_EQ(proof::slurp(shared.file("HOLDDRAW.ANS")), want.second);
  std::string page = proof::slurp(html);
  ASSERT_GT(page.size(), 16u);
  EXPECT_EQ(page.substr(0, 16), "<!DOCTYPE html>\n");
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  EXPECT_EQ(page.find(CHEAT), std::string::npos);
  EXPECT_FALSE(proof::file_exists(shared.file("HOLDDRAW.LOG")));
  // No temporary file is left behind by a door or the tool.
  DIR* dir = opendir(shared.path().c_str());
  ASSERT_NE(dir, nullptr);
  while (struct dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    EXPECT_FALSE(name.size() > 4 && name.substr(name.size() - 4) == ".tmp")
        << name;
  }
  closedir(dir);
}

TEST(RecordsTool, RemovingWhileDoorsSaveLosesNoUpdate) {
  const int rounds = 4 * proof::scale();
  Figures figures;
  for (int r = 0; r < rounds; r++) {
    SCOPED_TRACE("round " + std::to_string(r));
    play_round(r, &figures);
    if (HasFatalFailure()) return;
  }
  // The cheat's places were taken while the doors played, not only at
  // the end.
  EXPECT_GE(figures.tool_removals, rounds);
  std::printf("[ figures  ] rounds %d, tool runs %d, of which removed %d\n",
              rounds, figures.tool_runs, figures.tool_removals);
}

// WWIV with aliases (its default) writes the alias on the drop file's
// line 7 and leaves line 8 empty: the door stores "ALICE " (the first name,
// a blank and the empty last name), and the sysop's "Alice" finds it.
TEST(RecordsTool, AWwivAliasIsFoundWithoutItsTrailingBlank) {
  proof::TempDir shared;
  ASSERT_FALSE(shared.path().empty());
  uint16_t seed = 0;
  ASSERT_FALSE(proof::session_with(-1, &seed).holds.empty());
  DoorRun run(e2e::time_for_seed(BASE, seed));
  e2e::DoorFiles files;
  files.first = "ALICE";
  files.last = "";
  run.write_files(files);
  run.write_file("HOLDDRAW.CFG", proof::node_config(shared.path(), 1, 10));
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
  ASSERT_TRUE(proof::play_one_hand_and_quit(run)) << run.stderr_text();
  ASSERT_EQ(run.wait_exit(), 1);
  GameData d;
  ASSERT_TRUE(proof::read_record(shared.file("HOLDDRAW.DAT"), &d));
  ASSERT_EQ(proof::field(d.worst_name[0], SCORE_NAME_SIZE), "ALICE ");

  const std::string config = shared.file("tool.cfg");
  std::ofstream(config) << proof::node_config(shared.path(), 1, 10);
  recordtool_test::ToolRun tool =
      recordtool_test::run_tool(shared.path(), {config, "remove", "Alice"});
  ASSERT_EQ(tool.code, 0) << tool.err;
  EXPECT_NE(tool.out.find("Stored name \"ALICE \" taken."), std::string::npos)
      << tool.out;
  ASSERT_TRUE(proof::read_record(shared.file("HOLDDRAW.DAT"), &d));
  EXPECT_EQ(d.worst_name[0][0], 0);
  EXPECT_EQ(d.top_name[0][0], 0);
  EXPECT_EQ(d.worst_ever_name[0], 0);
  // Nothing is left: a second try says so with exit code 3.
  tool = recordtool_test::run_tool(shared.path(), {config, "remove", "Alice"});
  EXPECT_EQ(tool.code, 3) << tool.out << tool.err;
}

}  // namespace
