// One configuration for every node: the drop file and exit record named on
// the command line, two nodes playing at once from the same HOLDDRAW.CFG,
// each reading its own caller and writing back its own record; and two
// nodes on one door directory, each showing the other's sessions on its
// score screens as soon as they are saved.
#include <gtest/gtest.h>

#include <string>

#include "e2e/deal.h"
#include "e2e/door_run.h"

namespace {

using e2e::DoorFiles;
using e2e::DoorRun;

const int64_t START = e2e::utc_time(2026, 3, 10, 12, 0, 0);

int16_t minutes_left_field(const std::string& rec) {
  if (rec.size() < e2e::EXIT_V1_SIZE) return -32768;
  return static_cast<int16_t>(
      static_cast<uint8_t>(rec[e2e::EXIT_V1_LEFT]) |
      (static_cast<uint8_t>(rec[e2e::EXIT_V1_LEFT + 1]) << 8));
}

TEST(OneConfiguration, TwoNodesAtOnceWithTheirOwnDropFiles) {
  DoorRun shared(START);  // holds the configuration and the data file
  ASSERT_FALSE(shared.dir().empty());
  shared.write_file("HOLDDRAW.CFG", "BBS_VERSION 1\nDOOR_PATH " + shared.dir() +
                                        "\nANSI_SCORE_FILE " +
                                        shared.path("HOLDDRAW.ANS") +
                                        "\nASCII_SCORE_FILE " +
                                        shared.path("HOLDDRAW.ASC") + "\n");
  const int minutes[2] = {60, 45};
  DoorRun node1(START), node2(START);
  DoorRun* nodes[2] = {&node1, &node2};
  for (int n = 0; n < 2; n++) {
    DoorFiles files;
    files.minutes = minutes[n];
    files.first = "Node" + std::to_string(n + 1);
    nodes[n]->write_files(files);
    nodes[n]->write_file("HOLDDRAW.CFG", "# not used\n");
    ASSERT_TRUE(
        nodes[n]->start({shared.path("HOLDDRAW.CFG"), "--drop-file",
                         nodes[n]->path("DORINFO1.DEF"),
                         "--exit-file=" + nodes[n]->path("EXITINFO.BBS")}));
  }
  // Both wait at the main menu at the same moment.
  for (DoorRun* node : nodes)
    ASSERT_TRUE(node->wait_output(e2e::MENU_PROMPT, 0))
        << node->stderr_text() << shared.read_file("HOLDDRAW.LOG")
        << node->read_file("HOLDDRAW.LOG");
  for (int n = 0; n < 2; n++) {
    ASSERT_TRUE(nodes[n]->send_wait("q", "Really Quit"));
    nodes[n]->send("y");
    EXPECT_EQ(nodes[n]->wait_exit(), 1);
    EXPECT_EQ(minutes_left_field(nodes[n]->read_file("EXITINFO.BBS")),
              minutes[n]);
  }
}

// Waits until the shared record holds name in place 1 of the best table
// (the other node's helper has saved it).
bool record_shows(const DoorRun& shared, const std::string& name, int place) {
  for (int i = 0; i < 400; i++) {
    if (shared.exists("HOLDDRAW.DAT")) {
      GameData d = e2e::read_game_data(shared);
      for (int p = 0; p < SCORE_SHOWN; p++)
        if (p == place && name == d.top_name[p]) return true;
    }
    usleep(20000);
  }
  return false;
}

uint16_t losing_seed() {
  for (int seed = 0; seed < 65536; seed++) {
    e2e::DeckModel m(static_cast<uint16_t>(seed), GAME_DRAW_POKER);
    if (e2e::pays(GAME_DRAW_POKER, m.play(0).final_rank) == 0)
      return static_cast<uint16_t>(seed);
  }
  ADD_FAILURE() << "no losing seed";
  return 0;
}

// One losing hand of one minute, the session left, back at the menu.
void lose_one_session(DoorRun& node) {
  ASSERT_TRUE(node.send_wait("p", e2e::SESSION_PROMPT));
  ASSERT_TRUE(node.send_wait("p", e2e::HOLD_PROMPT));
  ASSERT_TRUE(node.send_wait("d", e2e::SESSION_PROMPT));
  ASSERT_TRUE(node.send_wait("q", "Press A"));
  ASSERT_TRUE(node.send_wait("x", e2e::MENU_PROMPT));
}

const char ANY_KEY[] = "Press Any Key To Continue";

TEST(OneDoorDirectory, ScoreScreensShowTheOtherNodesSessionsAtOnce) {
  DoorRun shared(e2e::time_for_seed(START, losing_seed()));
  ASSERT_FALSE(shared.dir().empty());
  DoorRun a(shared.start_time()), b(shared.start_time());
  struct Node {
    DoorRun* run;
    const char* first;
  } nodes[2] = {{&a, "NodeA"}, {&b, "NodeB"}};
  for (const Node& n : nodes) {
    DoorFiles files;
    files.first = n.first;
    n.run->write_files(files);
    n.run->write_file("HOLDDRAW.CFG",
                      "DORINFO_FILE DORINFO1.DEF\nEXITINFO_FILE EXITINFO.BBS\n"
                      "BBS_VERSION 1\nDOOR_PATH " +
                          shared.dir() +
                          "\nBANK_TYPE NONE\nDEAL CLASSIC\nANSI_SCORE_FILE " +
                          shared.path("HOLDDRAW.ANS") + "\nASCII_SCORE_FILE " +
                          shared.path("HOLDDRAW.ASC") + "\n");
    ASSERT_TRUE(n.run->start({"HOLDDRAW.CFG"}));
  }
  // Both at the menu, each with the record as it was at its start (none).
  for (const Node& n : nodes)
    ASSERT_TRUE(n.run->wait_output(e2e::MENU_PROMPT, 0))
        << n.run->stderr_text() << n.run->read_file("HOLDDRAW.LOG");

  lose_one_session(a);
  ASSERT_TRUE(record_shows(shared, "NodeA Caller", 0));
  // B has not read the record since its start: its screens read it again.
  std::string top = b.answer("s", ANY_KEY);
  EXPECT_NE(top.find("NodeA Caller"), std::string::npos) << top;
  ASSERT_TRUE(b.send_wait("x", e2e::MENU_PROMPT));
  std::string stats = b.answer("t", ANY_KEY);
  EXPECT_NE(stats.find("Worst Player of All Time"), std::string::npos);
  size_t month = stats.find("BBS Profit for March.");
  ASSERT_NE(month, std::string::npos) << stats;
  EXPECT_NE(stats.find("   -1 minutes", month), std::string::npos) << stats;
  ASSERT_TRUE(b.send_wait("x", e2e::MENU_PROMPT));

  // B's own session shows at once beside A's, whether or not its helper
  // has saved it yet.
  lose_one_session(b);
  top = b.answer("s", ANY_KEY);
  EXPECT_NE(top.find("NodeA Caller"), std::string::npos) << top;
  EXPECT_NE(top.find("NodeB Caller"), std::string::npos) << top;
  ASSERT_TRUE(b.send_wait("x", e2e::MENU_PROMPT));
  // And A, which last wrote the file itself, sees B's session once it is
  // on disk, in the statistics' month total as well.
  ASSERT_TRUE(record_shows(shared, "NodeB Caller", 1));
  top = a.answer("s", ANY_KEY);
  EXPECT_NE(top.find("NodeB Caller"), std::string::npos) << top;
  ASSERT_TRUE(a.send_wait("x", e2e::MENU_PROMPT));
  stats = a.answer("t", ANY_KEY);
  month = stats.find("BBS Profit for March.");
  ASSERT_NE(month, std::string::npos) << stats;
  EXPECT_NE(stats.find("   -2 minutes", month), std::string::npos) << stats;

  ASSERT_TRUE(a.send_wait("x", e2e::MENU_PROMPT));
  for (const Node& n : nodes) {
    ASSERT_TRUE(n.run->send_wait("q", "Really Quit"));
    n.run->send("y");
    EXPECT_EQ(n.run->wait_exit(), 1);
  }
}

}  // namespace
