// One configuration for every node: the drop file and exit record named on
// the command line, two nodes playing at once from the same HOLDDRAW.CFG,
// each reading its own caller and writing back its own record.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
