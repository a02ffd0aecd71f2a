// MODUSER.DAT through the built door: after a session that won, one that
// lost, the sysop's time keys and the cut to an event, line 9 holds the
// net change of the caller's time and the other lines are as the BBS
// expects them ("0", then seven empty lines).
#include <gtest/gtest.h>

#include <string>

#include "proof/proof.h"

namespace {

using e2e::DoorRun;

const int64_t BASE = e2e::utc_time(2026, 3, 10, 12, 0, 0);

std::string moduser(int minutes) {
  return "0\n\n\n\n\n\n\n\n" + std::to_string(minutes) + "\n";
}

// A node whose configuration writes MODUSER.DAT beside its drop file.
void write_node(DoorRun& run, const proof::TempDir& shared,
                const e2e::DoorFiles& files) {
  run.write_files(files);
  run.write_file(
      "HOLDDRAW.CFG",
      proof::node_config(shared.path(), 1, 10, "MODUSER_FILE MODUSER.DAT\n"));
}

TEST(Moduser, AWonAndALostSessionGiveTheirProfit) {
  proof::TempDir shared;
  for (int sign : {1, -1}) {
    SCOPED_TRACE(sign);
    proof::PlannedSession s;
    std::unique_ptr<DoorRun> run;
    auto setup = [&](DoorRun& r) { write_node(r, shared, e2e::DoorFiles{}); };
    EXPECT_EQ(
        proof::play_signed_session(sign, {"HOLDDRAW.CFG"}, setup, &s, &run), 1);
    ASSERT_TRUE(run != nullptr);
    EXPECT_EQ(run->read_file("MODUSER.DAT"), moduser(s.profit));
  }
}

TEST(Moduser, TheSysopsTimeKeysCount) {
  proof::TempDir shared;
  DoorRun run(BASE);
  write_node(run, shared, e2e::DoorFiles{});
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}, DoorRun::SYSOP_TTY_OPTION));
  ASSERT_TRUE(run.wait_output(proof::MENU_PROMPT, 0)) << run.stderr_text();
  // Up, Up, Right, Down: 60 + 1 + 1 + 10 - 1; each seen on the status line
  // before the next.
  const struct {
    const char* key;
    const char* shown;
  } keys[] = {{"\x1b[A", "Time Left =   61"},
              {"\x1b[A", "Time Left =   62"},
              {"\x1b[C", "Time Left =   72"},
              {"\x1b[B", "Time Left =   71"}};
  for (const auto& k : keys) {
    run.sysop_send(k.key);
    ASSERT_TRUE(run.wait_until([&] {
      return run.sysop_screen().dump().find(k.shown) != std::string::npos;
    })) << run.sysop_screen().dump();
  }
  ASSERT_TRUE(run.send_wait("q", "Really Quit"));
  run.send("y");
  EXPECT_EQ(run.wait_exit(), 1);
  EXPECT_EQ(run.read_file("MODUSER.DAT"), moduser(11));
}

TEST(Moduser, TheCutToAnEventIsTaken) {
  proof::TempDir shared;
  DoorRun run(BASE);
  e2e::DoorFiles files;
  files.event_in = 25;  // 60 minutes left: 35 are cut
  write_node(run, shared, files);
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
  ASSERT_TRUE(run.wait_output(proof::MENU_PROMPT, 0)) << run.stderr_text();
  ASSERT_TRUE(run.send_wait("q", "Really Quit"));
  ASSERT_TRUE(run.send_wait("y", "minutes lost due to BBS event"));
  run.send("x");
  EXPECT_EQ(run.wait_exit(), 1);
  EXPECT_EQ(run.read_file("MODUSER.DAT"), moduser(-35));
}

}  // namespace
