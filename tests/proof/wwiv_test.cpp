// WWIV's user list through the built door: after a win, a loss, a hang-up
// in the middle of a hand and a fatal ending, the caller's extra time in
// user.lst has moved by exactly the session's net seconds, and every other
// byte of the file is as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "proof/proof.h"

namespace {

using e2e::DoorRun;

const int64_t BASE = e2e::utc_time(2026, 3, 10, 12, 0, 0);
constexpr int RECORD = 1024;
constexpr int EXTRATIME_AT = 872;
constexpr float START_SECONDS = 1500.0f;

std::string record(int user, const char* name, float extratime) {
  std::string r(RECORD, '\0');
  for (int i = 0; i < RECORD; ++i)
    r[i] = static_cast<char>((user * 53 + i * 7) & 0xff);
  std::memset(r.data(), 0, 31);
  std::memcpy(r.data(), name, std::strlen(name));
  std::memcpy(r.data() + EXTRATIME_AT, &extratime, 4);
  return r;
}

// Users 1 to 3; user 2 is the drop file's caller ("Test Caller").
std::string user_list() {
  return record(0, "", 0) + record(1, "SYSOP", 60) +
         record(2, "TEST CALLER", START_SECONDS) + record(3, "OTHER", 90);
}

// The change of user 2's extra time, in seconds, after checking that no
// other byte moved.
float caller_change(const std::string& after) {
  std::string before = user_list();
  size_t at = 2 * RECORD + EXTRATIME_AT;
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, at), before.substr(0, at));
  EXPECT_EQ(after.substr(at + 4), before.substr(at + 4));
  float now = 0;
  if (after.size() >= at + 4) std::memcpy(&now, after.data() + at, 4);
  return now - START_SECONDS;
}

void write_node(DoorRun& run, const proof::TempDir& shared,
                const char* extra = "") {
  run.write_files(e2e::DoorFiles{});
  run.write_file("user.lst", user_list());
  run.write_file("chain.txt", "2\r\nTEST CALLER\r\n");
  run.write_file("HOLDDRAW.CFG",
                 proof::node_config(shared.path(), 1, 10,
                                    (std::string("WWIV_USER_FILE user.lst\n"
                                                 "MODUSER_FILE MODUSER.DAT\n") +
                                     extra)
                                        .c_str()));
}

TEST(Wwiv, AWinAndALossMoveTheCallersTimeByTheirSeconds) {
  proof::TempDir shared;
  for (int sign : {1, -1}) {
    SCOPED_TRACE(sign);
    proof::PlannedSession s;
    std::unique_ptr<DoorRun> run;
    auto setup = [&](DoorRun& r) { write_node(r, shared); };
    EXPECT_EQ(proof::play_signed_session(
                  sign, {"HOLDDRAW.CFG", "--wwiv-chain", "chain.txt"}, setup,
                  &s, &run),
              1);
    ASSERT_TRUE(run != nullptr);
    EXPECT_EQ(caller_change(run->read_file("user.lst")), s.profit * 60.0f);
    EXPECT_FALSE(run->exists("HOLDDRAW.LOG")) << run->read_file("HOLDDRAW.LOG");
  }
}

TEST(Wwiv, AHangUpInTheMiddleOfAHandMovesItToo) {
  proof::TempDir shared;
  DoorRun run(BASE);
  write_node(run, shared);
  // No --wwiv-chain: the chain.txt beside the drop file.
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
  ASSERT_TRUE(run.wait_output(proof::MENU_PROMPT, 0)) << run.stderr_text();
  ASSERT_TRUE(run.send_wait("P", proof::SESSION_PROMPT));
  ASSERT_TRUE(run.send_wait("P", proof::HOLD_PROMPT));
  run.hang_up();
  EXPECT_EQ(run.wait_exit(), 1);
  // The wager on the table is lost, as MODUSER.DAT says too.
  std::string moduser = run.read_file("MODUSER.DAT");
  ASSERT_EQ(moduser.rfind("0\n\n\n\n\n\n\n\n", 0), 0u) << moduser;
  int minutes = std::stoi(moduser.substr(8));
  EXPECT_LT(minutes, 0);
  EXPECT_EQ(caller_change(run.read_file("user.lst")), minutes * 60.0f);
}

TEST(Wwiv, AFatalEndingMovesItAndTheWrongCallerGetsNothing) {
  proof::TempDir shared;
  {
    // The sysop's time keys give 2 minutes; the MODUSER file cannot be
    // written, which ends the door with 5 after the change.
    DoorRun run(BASE);
    write_node(run, shared, "MODUSER_FILE no/such/dir/MODUSER.DAT\n");
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG", "--wwiv-chain", "chain.txt"},
                          DoorRun::SYSOP_TTY_OPTION));
    ASSERT_TRUE(run.wait_output(proof::MENU_PROMPT, 0)) << run.stderr_text();
    for (const char* shown : {"Time Left =   61", "Time Left =   62"}) {
      run.sysop_send("\x1b[A");
      ASSERT_TRUE(run.wait_until([&] {
        return run.sysop_screen().dump().find(shown) != std::string::npos;
      })) << run.sysop_screen().dump();
    }
    ASSERT_TRUE(run.send_wait("q", "Really Quit"));
    run.send("y");
    EXPECT_EQ(run.wait_exit(), 5);
    EXPECT_NE(run.read_file("HOLDDRAW.LOG").find("Can't Write MODUSER file"),
              std::string::npos);
    EXPECT_EQ(caller_change(run.read_file("user.lst")), 120.0f);
  }
  {
    // Another user's number: nothing written, the reason logged.
    DoorRun run(BASE);
    write_node(run, shared);
    run.write_file("chain.txt", "3\r\n");
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG", "--wwiv-chain", "chain.txt"},
                          DoorRun::SYSOP_TTY_OPTION));
    ASSERT_TRUE(run.wait_output(proof::MENU_PROMPT, 0)) << run.stderr_text();
    run.sysop_send("\x1b[A");
    ASSERT_TRUE(run.wait_until([&] {
      return run.sysop_screen().dump().find("Time Left =   61") !=
             std::string::npos;
    }));
    ASSERT_TRUE(run.send_wait("q", "Really Quit"));
    run.send("y");
    EXPECT_EQ(run.wait_exit(), 1);
    EXPECT_EQ(run.read_file("user.lst"), user_list());
    EXPECT_NE(run.read_file("HOLDDRAW.LOG")
                  .find("WWIV time not changed: user 3 in user.lst: the "
                        "record holds \"OTHER\""),
              std::string::npos)
        << run.read_file("HOLDDRAW.LOG");
  }
}

}  // namespace
