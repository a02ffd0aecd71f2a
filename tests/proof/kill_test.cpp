// A door killed at any instant: a node plays one hand and leaves, and is
// killed with SIGKILL at a random moment while it saves the record,
// rewrites the bulletins or writes the exit record, hundreds of times on
// one door directory.  After every kill the record loads as the old or the
// new one (the new one whenever the caller saw the session's closing
// message: its helper saves it after the door's death), each bulletin is
// the old or the new complete file, the exit record is the BBS's own or
// the door's complete one, and MODUSER.DAT is missing or whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "app/app.h"
#include "bbs/bbs.h"
#include "proof/proof.h"

namespace {

using e2e::DeckModel;
using e2e::DoorRun;

const int64_t BASE = e2e::utc_time(2026, 3, 10, 12, 0, 0);

struct Tally {
  int kills = 0;
  int before_save = 0;       // the record still the old one
  int before_bulletins = 0;  // record new, a bulletin still old
  int before_exit = 0;       // record and bulletins new, exit record old
  int after_exit = 0;        // everything written before the kill
};

TEST(Kills, KilledAtAnyInstantLeavesWholeFiles) {
  const int kills = 300 * proof::scale();
  proof::adopt_orphans();
  proof::TempDir shared;
  ASSERT_FALSE(shared.path().empty());
  std::mt19937 random(20260310);
  Tally tally;
  // What the files held after the last check: all three start missing.
  GameData last = {};
  bool have_record = false;
  std::string last_asc, last_ans;
  // The kills fall at random within a window that starts as long as the
  // first, unkilled run took to finish, and then follows the door's pace:
  // a kill that came after the end shortens it, one before the save
  // lengthens it, so the kills keep landing in every stage.
  int64_t window_us = 0;
  for (int k = 0; k <= kills; k++) {
    uint16_t seed = static_cast<uint16_t>(7 + 131 * k);
    DeckModel model(seed, GAME_DRAW_POKER);
    proof::PlannedSession s = proof::plan_session(model, {k % 32u}, 1);
    DoorRun run(e2e::time_for_seed(BASE, seed));
    e2e::DoorFiles files;
    files.event_in = 1400;
    run.write_files(files);
    run.write_file(
        "HOLDDRAW.CFG",
        proof::node_config(shared.path(), 1, 10, "MODUSER_FILE MODUSER.DAT\n"));
    std::string exit_before = run.read_file("EXITINFO.BBS");
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
    ASSERT_TRUE(run.wait_output(proof::MENU_PROMPT, 0, 15000))
        << "kill " << k << ": " << run.stderr_text() << run.screen().dump();
    ASSERT_TRUE(run.send_wait("P", proof::SESSION_PROMPT, 15000));
    ASSERT_TRUE(proof::play_hands(run, s));
    pid_t pid = run.pid();
    ASSERT_GT(pid, 0);
    // The rest runs without waiting for the caller: Q ends the session
    // (its message, the save, the bulletins), x answers the message, Q and
    // Y leave the door (the exit record).
    auto sent_at = std::chrono::steady_clock::now();
    run.send("QxQY");
    if (k == 0) {
      ASSERT_EQ(run.wait_exit(15000), 1);
      window_us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - sent_at)
                      .count();
    } else {
      std::uniform_int_distribution<int64_t> at(0, window_us * 5 / 4);
      std::this_thread::sleep_until(sent_at +
                                    std::chrono::microseconds(at(random)));
      kill(pid, SIGKILL);
      run.wait_exit(5000);
      tally.kills++;
    }
    // A helper handed the session before the kill saves it on its own.
    ASSERT_TRUE(proof::wait_orphans(90000)) << "a save helper never ended";
    run.drain();
    bool saw_closed =
        run.output().find("During this session") != std::string::npos;

    SCOPED_TRACE("kill " + std::to_string(k));
    GameData now = {};
    bool has = proof::file_exists(shared.file("HOLDDRAW.DAT"));
    if (has) {
      ASSERT_TRUE(proof::read_record(shared.file("HOLDDRAW.DAT"), &now))
          << "the record is torn";
    }
    int32_t before = have_record ? last.month_profit : 0;
    bool recorded =
        has && (!have_record || std::memcmp(&now, &last, sizeof now) != 0);
    if (recorded) {
      ASSERT_EQ(proof::num(now.month_profit), before + s.profit);
      ASSERT_EQ(proof::num(now.total_profit), before + s.profit);
    } else if (have_record) {
      ASSERT_TRUE(has) << "the record vanished";
    }
    if (saw_closed) {
      ASSERT_TRUE(recorded) << "a session the caller saw closed was lost";
    }
    // Each bulletin: missing only while it never was written, else the
    // last one or the one of the record now on disk.
    std::pair<std::string, std::string> want =
        has ? proof::bulletins_for(now) : std::pair<std::string, std::string>{};
    std::string asc = proof::slurp(shared.file("HOLDDRAW.ASC"));
    std::string ans = proof::slurp(shared.file("HOLDDRAW.ANS"));
    ASSERT_TRUE(asc == last_asc || asc == want.first) << "half a bulletin";
    ASSERT_TRUE(ans == last_ans || ans == want.second) << "half a bulletin";
    // The exit record: the BBS's, or the door's with the hand's minutes.
    std::string exit_after = run.read_file("EXITINFO.BBS");
    ASSERT_EQ(exit_after.size(), exit_before.size()) << "a short exit record";
    bool exit_written = exit_after != exit_before;
    if (exit_written) {
      ASSERT_EQ(proof::exit_minutes_left(exit_after), 60 + s.profit);
      for (size_t i = 0; i < exit_after.size(); i++) {
        bool owned = (i >= e2e::EXIT_V1_USED && i < e2e::EXIT_V1_USED + 2u) ||
                     (i >= e2e::EXIT_V1_LEFT && i < e2e::EXIT_V1_LEFT + 2u) ||
                     (i >= e2e::EXIT_V1_STAMP && i < e2e::EXIT_V1_STAMP + 6u) ||
                     i == e2e::EXIT_V1_CHAT;
        if (!owned) {
          ASSERT_EQ(exit_after[i], exit_before[i]) << "byte " << i;
        }
      }
    }
    // MODUSER.DAT, written last: missing, or whole with the hand's minutes.
    if (run.exists("MODUSER.DAT")) {
      ASSERT_EQ(run.read_file("MODUSER.DAT"),
                "0\n\n\n\n\n\n\n\n" + std::to_string(s.profit) + "\n")
          << "half a MODUSER.DAT";
    }
    if (k > 0) {
      bool bulletins_new = asc == want.first && ans == want.second;
      if (!recorded) {
        tally.before_save++;
        window_us = window_us * 11 / 10 + 1;
      } else if (!bulletins_new) {
        tally.before_bulletins++;
      } else if (!exit_written) {
        tally.before_exit++;
      } else {
        tally.after_exit++;
        window_us = window_us * 9 / 10;
      }
    }
    if (has) {
      last = now;
      have_record = true;
    }
    last_asc = asc;
    last_ans = ans;
  }
  std::printf(
      "[ figures  ] kills %d (window %ld us): before the save %d, between "
      "save and bulletins %d, before the exit record %d, after it %d\n",
      tally.kills, static_cast<long>(window_us), tally.before_save,
      tally.before_bulletins, tally.before_exit, tally.after_exit);
  // The kills must have landed in every stage, or the test proved little.
  EXPECT_GT(tally.before_save, 0);
  EXPECT_GT(tally.after_exit + tally.before_exit, 0);
}

}  // namespace
