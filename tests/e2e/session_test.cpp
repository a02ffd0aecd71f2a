// The game session through the built door: the wager change and its
// bounds, the screens redrawn after each session key, the closing message
// in normal and fake play, and a session without hands recording nothing.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <cstring>
#include <functional>

#include "bbs/bbs.h"
#include "e2e/deal.h"
#include "e2e/door_run.h"
#include "records/records.h"

namespace {

using e2e::DeckModel;
using e2e::DoorFiles;
using e2e::DoorRun;
using e2e::HOLD_PROMPT;
using e2e::MENU_PROMPT;
using e2e::PlayedHand;
using e2e::SESSION_PROMPT;
using e2e::strip;

const int64_t BASE = e2e::utc_time(2026, 3, 10, 12, 0, 0);

struct SessionDoor {
  DoorRun run;
  bool ready = false;
  SessionDoor(int64_t start, const DoorFiles& files, bool fake = false)
      : run(start) {
    run.write_files(files);
    ready = run.start({"HOLDDRAW.CFG"}) && run.wait_output(MENU_PROMPT, 0);
    if (ready && fake)
      ready = run.send_wait("f", "[yes/No]") && run.send_wait("y", MENU_PROMPT);
    if (ready) ready = run.send_wait("P", SESSION_PROMPT);
  }
  const e2e::Screen& screen() const { return run.screen(); }
};

// The fixed parts of the play screen, the wager and the minutes left.
void expect_play_screen(const e2e::Screen& s, int wager, int minutes) {
  EXPECT_EQ(s.span(2, 39, 42), "Time");
  EXPECT_EQ(s.fg(39, 2), 2);
  EXPECT_EQ(strip(s.span(3, 38, 46)), std::to_string(minutes));
  // The wager is printed over the label's last space, two wide.
  char wager_text[8];
  std::snprintf(wager_text, sizeof wager_text, "%2d", wager);
  EXPECT_EQ(s.span(19, 31, 46), "Player's Wager :");
  EXPECT_EQ(s.span(19, 47, 48), std::string(wager_text));
  std::string title = "HoldDraw Casino - Poker V1.0";
  EXPECT_EQ(s.find(21, title), 20 + (40 - static_cast<int>(title.size())) / 2);
  EXPECT_EQ(s.find(22, SESSION_PROMPT),
            1 + (80 - static_cast<int>(std::strlen(SESSION_PROMPT))) / 2);
}

TEST(Session, ChangeBetKeepsTheWagerWithinItsBounds) {
  struct Step {
    const char* typed;
    int wager;
  };
  struct Case {
    int min_bet, max_bet;
    std::vector<Step> steps;
  } cases[] = {
      {1,
       10,
       {{"5", 5},
        {"7", 7},
        {"", 7},
        {"0", 7},
        {"50", 10},
        {"123", 10},
        {"x9", 9}}},
      {2, 10, {{"1", 2}, {"", 2}, {"10", 10}}},
  };
  for (const Case& k : cases) {
    DoorFiles files;
    files.min_bet = k.min_bet;
    files.max_bet = k.max_bet;
    SessionDoor door(BASE, files);
    ASSERT_TRUE(door.ready) << door.run.stderr_text();
    int shown_default = k.min_bet;
    for (const Step& st : k.steps) {
      SCOPED_TRACE(std::string("typed '") + st.typed + "'");
      std::string ask = "Amount to Wager : minimum " +
                        std::to_string(k.min_bet) + ", maximum " +
                        std::to_string(k.max_bet) + ", [" +
                        std::to_string(shown_default) + "] ";
      ASSERT_TRUE(door.run.send_wait("c", ask));
      EXPECT_EQ(door.screen().find(22, ask), 9);
      ASSERT_TRUE(
          door.run.send_wait(std::string(st.typed) + "\r", SESSION_PROMPT));
      expect_play_screen(door.screen(), st.wager, 60);
      shown_default = st.wager;
    }
  }
}

TEST(Session, ScreenKeysRedrawThePlayScreenAndPKeepsTheCards) {
  SessionDoor door(BASE, DoorFiles{});
  ASSERT_TRUE(door.ready);
  const e2e::Screen& s = door.screen();
  expect_play_screen(s, 1, 60);
  ASSERT_TRUE(door.run.send_wait("p", HOLD_PROMPT));
  ASSERT_TRUE(door.run.send_wait("d", SESSION_PROMPT));
  EXPECT_EQ(s.cell_text(9, 6), "╔") << "the hand stays after P";
  EXPECT_EQ(strip(s.span(3, 38, 46)), "59");
  // Not session keys: the scores screen and back answer the same after
  // them as without them.
  EXPECT_TRUE(door.run.sends_nothing(
      "xzM1", {{"s", "Press Any Key To Continue"}, {"x", SESSION_PROMPT}}));
  struct Case {
    const char* key;
    const char* leave;
  } cases[] = {{"s", "x"}, {"T", "x"}, {"o", "x"}, {"C", "\r"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(door.run.send_wait(
        c.key, c.key[0] == 'C' ? "Amount to Wager" : "Press Any Key"));
    ASSERT_TRUE(door.run.send_wait(c.leave, SESSION_PROMPT));
    EXPECT_EQ(s.span(6, 1, 80), "") << "no cards after a redraw";
    if (c.key[0] != 'C') expect_play_screen(s, 1, 59);
  }
}

TEST(Session, QBeforeAnyHandRecordsNothing) {
  SessionDoor door(BASE, DoorFiles{});
  ASSERT_TRUE(door.ready);
  std::string before = door.run.read_file("HOLDDRAW.DAT");
  size_t mark = door.run.mark();
  ASSERT_TRUE(door.run.send_wait("q", MENU_PROMPT));
  EXPECT_EQ(door.run.output().find("Press A", mark), std::string::npos);
  EXPECT_EQ(door.run.read_file("HOLDDRAW.DAT"), before);
  EXPECT_FALSE(door.run.exists("HOLDDRAW.ASC"));
  EXPECT_FALSE(door.run.exists("HOLDDRAW.ANS"));
}

TEST(Session, ClosingMessageByResultInNormalAndFakePlay) {
  enum Sign { LOSS, EVEN, PROFIT };
  struct Case {
    Sign sign;
    bool fake;
    const char* text;  // %ld stands for the amount
    int color;
  } cases[] = {
      {PROFIT, false,
       "During this session you made a profit of %ld minutes. Press A Key.", 2},
      {EVEN, false, "During this session you broke even. Press Any Key.", 3},
      {LOSS, false,
       "During this session you made a loss of %ld minutes. Press A Key.", 1},
      {PROFIT, true,
       "You have made a FAKE (shame) profit of %ld minutes. Press A Key.", 2},
      {EVEN, true, "During this FAKED session you broke even. Press Any Key.",
       3},
      {LOSS, true,
       "You have made a FAKE (lucky) loss of %ld minutes. Press A Key.", 1},
  };
  const int wager = 4;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // A seed whose first hand, drawn with nothing held, ends as wanted.
    int seed = 0;
    PlayedHand h = {};
    for (; seed < 65536; seed++) {
      DeckModel m(static_cast<uint16_t>(seed), GAME_DRAW_POKER);
      h = m.play(0);
      int mult = e2e::pays(GAME_DRAW_POKER, h.final_rank);
      if ((k.sign == LOSS && mult == 0) || (k.sign == EVEN && mult == 1) ||
          (k.sign == PROFIT && mult > 1))
        break;
    }
    ASSERT_LT(seed, 65536);
    long profit = (e2e::pays(GAME_DRAW_POKER, h.final_rank) - 1) * wager;
    DoorFiles files;
    files.min_bet = wager;
    SessionDoor door(e2e::time_for_seed(BASE, static_cast<uint16_t>(seed)),
                     files, k.fake);
    ASSERT_TRUE(door.ready);
    ASSERT_TRUE(door.run.send_wait("p", HOLD_PROMPT));
    ASSERT_TRUE(door.run.send_wait("d", SESSION_PROMPT));
    EXPECT_EQ(strip(door.screen().span(3, 38, 46)),
              std::to_string(k.fake ? 60 : 60 + profit));
    ASSERT_TRUE(door.run.send_wait("q", "Press A"));
    char want[120];
    std::snprintf(want, sizeof want, k.text, profit < 0 ? -profit : profit);
    EXPECT_EQ(strip(door.screen().trimmed(22)), want);
    EXPECT_EQ(door.screen().find(22, want),
              1 + (80 - static_cast<int>(std::strlen(want))) / 2);
    EXPECT_EQ(door.screen().fg(door.screen().find(22, want), 22), k.color);
    ASSERT_TRUE(door.run.send_wait("x", MENU_PROMPT));

    // Recorded (by a helper, while the caller goes on) by the time the
    // door has ended.
    door.run.send("qy");
    EXPECT_EQ(door.run.wait_exit(), 1);
    GameData data = {};
    std::string bytes = door.run.read_file("HOLDDRAW.DAT");
    ASSERT_EQ(bytes.size(), sizeof data);
    std::memcpy(&data, bytes.data(), sizeof data);
    EXPECT_EQ(static_cast<long>(data.month_profit), profit);
    const char* name = k.fake ? "F-Test Caller" : "Test Caller";
    EXPECT_STREQ(profit >= 0 ? data.top_name[0] : data.worst_name[0], name);
    EXPECT_NE(door.run.read_file("HOLDDRAW.ASC").find(name), std::string::npos);
    EXPECT_TRUE(door.run.exists("HOLDDRAW.ANS"));
  }
}

// A caller who hangs up while the closing message waits for its key is in
// the score tables all the same: the session is recorded before that wait.
TEST(Session, HangUpAtTheClosingMessageStillRecordsTheSession) {
  int seed = 0;
  for (; seed < 65536; seed++) {
    DeckModel m(static_cast<uint16_t>(seed), GAME_DRAW_POKER);
    if (e2e::pays(GAME_DRAW_POKER, m.play(0).final_rank) == 0) break;
  }
  ASSERT_LT(seed, 65536);
  const int wager = 7;
  DoorFiles files;
  files.min_bet = wager;
  SessionDoor door(e2e::time_for_seed(BASE, static_cast<uint16_t>(seed)),
                   files);
  ASSERT_TRUE(door.ready);
  ASSERT_TRUE(door.run.send_wait("p", HOLD_PROMPT));
  ASSERT_TRUE(door.run.send_wait("d", SESSION_PROMPT));
  ASSERT_TRUE(door.run.send_wait("q", "Press A"));
  door.run.hang_up();
  EXPECT_EQ(door.run.wait_exit(), 1);

  GameData data = {};
  std::string bytes = door.run.read_file("HOLDDRAW.DAT");
  ASSERT_EQ(bytes.size(), sizeof data);
  std::memcpy(&data, bytes.data(), sizeof data);
  // Packed fields are read by value.
  EXPECT_EQ(static_cast<long>(data.month_profit), -wager);
  EXPECT_STREQ(data.worst_name[0], "Test Caller");
  EXPECT_EQ(static_cast<long>(data.worst_profit[0]), -wager);
  EXPECT_NE(door.run.read_file("HOLDDRAW.ASC").find("Test Caller"),
            std::string::npos);
}

// The first seed from 0 on whose first hand, drawn without holds, pays
// nothing in the game type.
uint16_t losing_seed(uint16_t game) {
  for (int seed = 0; seed < 65536; seed++) {
    DeckModel m(static_cast<uint16_t>(seed), game);
    if (e2e::pays(game, m.play(0).final_rank) == 0)
      return static_cast<uint16_t>(seed);
  }
  ADD_FAILURE() << "no losing seed";
  return 0;
}

int minutes_written(const DoorRun& run) {
  std::string rec = run.read_file("EXITINFO.BBS");
  if (rec.size() < e2e::EXIT_V1_LEFT + 2u) return -1;
  return static_cast<uint8_t>(rec[e2e::EXIT_V1_LEFT]) |
         (static_cast<uint8_t>(rec[e2e::EXIT_V1_LEFT + 1]) << 8);
}

// A session cut short by whatever ends the run is entered all the same,
// once, with the hand in play counted as lost, before the exit record.
TEST(Session, EveryEndingEntersTheSessionThatDealtAHand) {
  const int wager = 7;
  struct Case {
    const char* what;
    bool in_hand;  // the ending comes in the hold loop of a second hand
    bool sysop_k;  // the sysop's Alt-K, else the caller hangs up
  } cases[] = {
      {"hang-up at the session prompt", false, false},
      {"hang-up in the hold loop", true, false},
      {"Alt-K at the session prompt", false, true},
      {"Alt-K in the hold loop", true, true},
  };
  uint16_t seed = losing_seed(GAME_DRAW_POKER);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorRun run(e2e::time_for_seed(BASE, seed));
    DoorFiles files;
    files.min_bet = wager;
    run.write_files(files);
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}, DoorRun::SYSOP_TTY_OPTION));
    ASSERT_TRUE(run.wait_output(MENU_PROMPT, 0)) << run.stderr_text();
    ASSERT_TRUE(run.send_wait("p", SESSION_PROMPT));
    ASSERT_TRUE(run.send_wait("p", HOLD_PROMPT));
    ASSERT_TRUE(run.send_wait("d", SESSION_PROMPT));  // a loss
    if (c.in_hand) {
      ASSERT_TRUE(run.send_wait("p", HOLD_PROMPT));
    }
    if (c.sysop_k)
      run.sysop_send(
          "\x1b"
          "k");
    else
      run.hang_up();
    ASSERT_EQ(run.wait_exit(), 1);
    const long lost = wager * (c.in_hand ? 2 : 1);
    GameData data = e2e::read_game_data(run);
    EXPECT_STREQ(data.worst_name[0], "Test Caller");
    EXPECT_EQ(static_cast<long>(data.worst_profit[0]), -lost);
    EXPECT_EQ(static_cast<long>(data.month_profit), -lost);
    EXPECT_EQ(static_cast<long>(data.worst_ever_profit), -lost);
    EXPECT_STREQ(data.worst_name[1], "");  // entered once
    EXPECT_NE(run.read_file("HOLDDRAW.ASC").find("Test Caller"),
              std::string::npos);
    EXPECT_EQ(minutes_written(run), 60 - lost);
  }
}

// After a hang-up the lock is waited for only briefly: with another node
// holding it, the door leaves at once (the BBS wants the node), with the
// exit record written; the open session goes to a helper, which saves it
// once the other node lets go.
TEST(Session, HangUpWhileAnotherNodeHoldsTheLockStillEndsAtOnce) {
  // The helper outlives the door: the test adopts it, as init would.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  uint16_t seed = losing_seed(GAME_DRAW_POKER);
  SessionDoor door(e2e::time_for_seed(BASE, seed), DoorFiles{});
  ASSERT_TRUE(door.ready);
  ASSERT_TRUE(door.run.send_wait("p", HOLD_PROMPT));
  ASSERT_TRUE(door.run.send_wait("d", SESSION_PROMPT));
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t holder = fork();
  if (holder == 0) {
    // Only its own pipes: the caller's line must close when the test
    // hangs up.
    for (int fd = 3; fd < 1024; fd++)
      if (fd != ready[1] && fd != release[0]) close(fd);
    std::snprintf(settings.door_path, sizeof settings.door_path, "%s/",
                  door.run.dir().c_str());
    char ok = game_data_lock() == 0 ? '1' : '0';
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    char c;
    while (read(release[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  door.run.hang_up();
  // Far below the 25 seconds of an ordinary lock wait.
  EXPECT_EQ(door.run.wait_exit(5000), 1);
  close(release[1]);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  EXPECT_EQ(minutes_written(door.run), 59);
  ASSERT_TRUE(door.run.wait_until(
      [&] {
        return door.run.read_file("HOLDDRAW.DAT").size() == sizeof(GameData);
      },
      20000))
      << "the open session was dropped";
  GameData data = e2e::read_game_data(door.run);
  EXPECT_STREQ(data.worst_name[0], "Test Caller");
  EXPECT_EQ(static_cast<long>(data.worst_profit[0]), -1);
  EXPECT_EQ(static_cast<long>(data.month_profit), -1);
}

TEST(Session, EverySessionStartsWithAFreshDeckForItsGameType) {
  uint16_t seed = losing_seed(GAME_DRAW_POKER);
  SessionDoor door(e2e::time_for_seed(BASE, seed), DoorFiles{});
  ASSERT_TRUE(door.ready);
  DeckModel model(seed, GAME_DRAW_POKER);
  PlayedHand first = model.play(0);
  ASSERT_TRUE(door.run.send_wait("p", HOLD_PROMPT));
  EXPECT_EQ(e2e::screen_hand(door.screen()), e2e::hand_text(first.dealt));
  ASSERT_TRUE(door.run.send_wait("d", SESSION_PROMPT));
  ASSERT_TRUE(door.run.send_wait("q", "Press A"));
  ASSERT_TRUE(door.run.send_wait("x", MENU_PROMPT));
  // Wild Poker next: its own 53-card deck, built new, not the old one
  // shuffled on.
  ASSERT_TRUE(door.run.send_wait("3", MENU_PROMPT));
  ASSERT_TRUE(door.run.send_wait("p", SESSION_PROMPT));
  model.new_session(GAME_WILD_POKER);
  PlayedHand wild = model.play(0);
  ASSERT_EQ(model.deck().count, 53);
  ASSERT_TRUE(door.run.send_wait("p", HOLD_PROMPT));
  EXPECT_EQ(e2e::screen_hand(door.screen()), e2e::hand_text(wild.dealt));
  ASSERT_TRUE(door.run.send_wait("d", SESSION_PROMPT));
  EXPECT_EQ(e2e::screen_hand(door.screen()), e2e::hand_text(wild.final));
}

TEST(Session, TimeWarningsComeBeforeTheMenuAndSessionWaits) {
  const char TEN[] = "Less Than 10 Minutes Remaining.  Press Any Key.";
  {
    // 8 minutes: the menu warns before its first wait, then its prompt.
    DoorFiles files;
    files.minutes = 8;
    DoorRun run(BASE);
    run.write_files(files);
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
    ASSERT_TRUE(run.wait_output(TEN, 0));
    EXPECT_EQ(run.screen().find(22, TEN), 16);
    EXPECT_EQ(run.output().find(MENU_PROMPT, run.output().find(TEN)),
              std::string::npos);
    ASSERT_TRUE(run.send_wait("x", MENU_PROMPT));
  }
  // 11 minutes and a wager of 4: no warning at first; a lost hand leaves
  // 7, and the session warns before its next wait, once only.
  uint16_t seed = losing_seed(GAME_DRAW_POKER);
  DoorFiles files;
  files.minutes = 11;
  files.min_bet = 4;
  SessionDoor door(e2e::time_for_seed(BASE, seed), files);
  ASSERT_TRUE(door.ready);
  EXPECT_EQ(door.run.output().find("Minutes Remaining"), std::string::npos);
  ASSERT_TRUE(door.run.send_wait("p", HOLD_PROMPT));
  ASSERT_TRUE(door.run.send_wait("d", TEN));
  EXPECT_EQ(door.screen().find(22, TEN), 16);
  EXPECT_EQ(strip(door.screen().span(3, 38, 46)), "7");
  ASSERT_TRUE(door.run.send_wait("x", SESSION_PROMPT));
  size_t mark = door.run.mark();
  ASSERT_TRUE(door.run.send_wait("s", "Press Any Key"));
  ASSERT_TRUE(door.run.send_wait("x", SESSION_PROMPT));
  ASSERT_TRUE(door.run.send_wait("q", "Press A"));
  ASSERT_TRUE(door.run.send_wait("x", MENU_PROMPT));
  EXPECT_EQ(door.run.output().find(TEN, mark), std::string::npos);
}

}  // namespace
