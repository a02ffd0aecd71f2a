// The calendar stepped while the door runs (the sysop's date, NTP): back
// two hours and forward three at the menu, under libfaketime.  The status
// clock and the exit record's time stamp follow the calendar; the caller's
// minutes, on the status line and in the exit record, do not move.  The
// next BBS event across the nights of summer time's changes, a record that
// names no event, and the monthly tables at the month's turn, after a step
// back and a year on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "proof/proof.h"

namespace {

using e2e::DoorFiles;
using e2e::DoorRun;

const int64_t START = e2e::utc_time(2026, 3, 10, 12, 0, 0);

struct StepCase {
  const char* name;
  std::vector<int> steps_s;  // the calendar stepped by these, in turn
  const char* clock_after;   // the calendar shown after the last step
};

// The caller's minutes: 60 at the start; the seconds the test takes may
// cost one (the calendar stands still, the steady clock runs).
bool minutes_right(int m) {
  return m == 60 || m == 59;
}

int status_minutes(const e2e::Screen& s) {
  std::string row = s.row(24);
  size_t at = row.find("Time Left =");
  return at == std::string::npos ? -1 : std::atoi(row.c_str() + at + 11);
}

TEST(CalendarSteps, AtTheMenuLeaveTheCallersMinutes) {
  const StepCase cases[] = {
      {"back 2 h", {-2 * 3600}, "[10:00]"},
      {"forward 3 h", {3 * 3600}, "[15:00]"},
      {"back 2 h, then forward 3 h", {-2 * 3600, 3 * 3600}, "[13:00]"},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    DoorRun run(START);
    DoorFiles files;
    files.event_in = 1000;  // far beyond every step
    run.write_files(files);
    run.steppable_calendar();
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}, DoorRun::SYSOP_TTY_OPTION));
    const e2e::Screen& sysop = run.sysop_screen();
    ASSERT_TRUE(run.wait_output(proof::MENU_PROMPT, 0)) << run.stderr_text();
    ASSERT_TRUE(run.wait_until([&] { return sysop.find(24, "[12:00]") != 0; }))
        << sysop.dump();
    int64_t calendar = START;
    for (int step : c.steps_s) {
      calendar += step;
      run.set_calendar(calendar);
      // A key that redraws the menu makes the door look at the clock; the
      // status clock shows that it saw the step.
      ASSERT_TRUE(run.send_wait("1", proof::MENU_PROMPT));
      std::string hhmm =
          "[" + run.clock_text(static_cast<int>((calendar - START) / 60)) + "]";
      ASSERT_TRUE(run.wait_until([&] { return sysop.find(24, hhmm) != 0; }))
          << sysop.dump();
      EXPECT_TRUE(minutes_right(status_minutes(sysop))) << sysop.trimmed(24);
    }
    EXPECT_NE(sysop.find(24, c.clock_after), 0) << sysop.dump();
    run.send("qy");
    EXPECT_EQ(run.wait_exit(), 1) << run.stderr_text();
    std::string rec = run.read_file("EXITINFO.BBS");
    int minutes = proof::exit_minutes_left(rec);
    EXPECT_TRUE(minutes_right(minutes)) << minutes << " minutes";
    // The record's time stamp is a time shown: it is the calendar's.
    ASSERT_GE(rec.size(), static_cast<size_t>(e2e::EXIT_V1_STAMP + 6));
    EXPECT_EQ(rec.substr(e2e::EXIT_V1_STAMP + 1, 5),
              std::string(c.clock_after).substr(1, 5));
  }
}

// The caller leaves at once at 01:30 local time in Europe/Berlin with 200
// minutes: the time past the next event is cut, in real minutes, on an
// ordinary night, on the night that skips an hour and on the night that
// shows one twice.  An empty event text names no event: nothing is cut.
TEST(Event, RealMinutesAcrossTheChangesOfSummerTime) {
  struct EventCase {
    const char* what;
    int64_t start;     // 01:30 local but for the last case
    const char* hhmm;  // the record's event text (null: empty, length 0)
    int left;          // minutes written back
  };
  const int64_t ORDINARY = e2e::utc_time(2027, 3, 21, 0, 30, 0);
  const int64_t SHORT_NIGHT = e2e::utc_time(2027, 3, 28, 0, 30, 0);
  const int64_t LONG_NIGHT = e2e::utc_time(2027, 10, 30, 23, 30, 0);
  const EventCase cases[] = {
      {"ordinary night, 03:30", ORDINARY, "03:30", 120},
      {"short night, 03:30", SHORT_NIGHT, "03:30", 60},
      {"long night, 03:30", LONG_NIGHT, "03:30", 180},
      {"short night, 02:30 skipped: 03:00", SHORT_NIGHT, "02:30", 30},
      {"long night, 02:30 shown twice: the first", LONG_NIGHT, "02:30", 60},
      {"no event, at 23:00", e2e::utc_time(2027, 3, 21, 22, 0, 0), nullptr,
       200},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.what);
    DoorRun run(c.start);
    run.time_zone("Europe/Berlin");
    DoorFiles files;
    files.minutes = 200;
    run.write_files(files);
    std::string rec = run.read_file("EXITINFO.BBS");
    std::string text(6, '\0');
    if (c.hhmm) text = std::string(1, '\x05') + c.hhmm;
    rec.replace(e2e::EXIT_V1_EVENT, 6, text);
    run.write_file("EXITINFO.BBS", rec);
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
    ASSERT_TRUE(run.wait_output(proof::MENU_PROMPT, 0)) << run.stderr_text();
    size_t mark = run.mark();
    run.send("QY");
    if (c.left < 200) {
      std::string lost = std::to_string(200 - c.left) +
                         " minutes lost due to BBS event.  Press Any Key.";
      EXPECT_TRUE(run.wait_output(lost, mark)) << run.output().substr(mark);
      run.send(" ");
    }
    EXPECT_EQ(run.wait_exit(), 1) << run.output().substr(mark);
    if (c.left == 200) {
      EXPECT_EQ(run.output().find("lost due to BBS event", mark),
                std::string::npos);
    }
    EXPECT_EQ(proof::exit_minutes_left(run.read_file("EXITINFO.BBS")), c.left);
  }
}

// The record as another node left it: five places of each of a month's
// tables held by one player, started by the reset at stamp.
GameData month_record(int64_t stamp, int16_t month) {
  GameData d = {};
  d.version = GAME_DATA_VERSION;
  d.stamp_time = static_cast<int32_t>(stamp);
  d.table_month = month;
  d.month_profit = 777;
  d.total_profit = 4000;
  for (int i = 0; i < 5; i++) {
    std::snprintf(d.top_name[i], SCORE_NAME_SIZE, "Old Player");
    d.top_profit[i] = 5000 - i;
    std::snprintf(d.worst_name[i], SCORE_NAME_SIZE, "Old Player");
    d.worst_profit[i] = -5000 + i;
  }
  return d;
}

int count_name(const GameData& d, const char* name) {
  int n = 0;
  for (int i = 0; i < SCORE_RANKED; i++) {
    n += std::strcmp(d.top_name[i], name) == 0;
    n += std::strcmp(d.worst_name[i], name) == 0;
  }
  return n;
}

// One door run on the shared directory: started at start in the zone, a
// hand played when step_to is set and the calendar stepped to it before
// the session ends, then the caller leaves.
void run_door(const proof::TempDir& shared, int64_t start, const char* zone,
              int64_t step_to, bool play) {
  DoorRun run(start);
  run.time_zone(zone);
  run.write_files(DoorFiles{});
  run.write_file("HOLDDRAW.CFG", proof::node_config(shared.path(), 1, 10));
  run.steppable_calendar();
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
  ASSERT_TRUE(run.wait_output(proof::MENU_PROMPT, 0)) << run.stderr_text();
  if (play) {
    ASSERT_TRUE(run.send_wait("P", proof::SESSION_PROMPT));
    ASSERT_TRUE(run.send_wait("P", proof::HOLD_PROMPT));
    ASSERT_TRUE(run.send_wait("D", proof::SESSION_PROMPT));
    if (step_to != 0) run.set_calendar(step_to);
    ASSERT_TRUE(run.send_wait("Q", "Press A"));
    ASSERT_TRUE(run.send_wait("x", proof::MENU_PROMPT));
  }
  run.send("QY");
  EXPECT_EQ(run.wait_exit(), 1) << run.stderr_text();
}

// The monthly tables are reset once, when the calendar month (year and
// month) is later than the tables': a session that ends after midnight of
// the 1st opens the new month's tables and the next door keeps them; a
// clock stepped back, and a node in a zone still in the old month, keep
// the newer tables; a record a year old is reset.
TEST(Month, TheTablesAreResetOnceWhenTheirMonthHasPassed) {
  struct MonthCase {
    const char* what;
    int64_t stamp;  // the stored tables' reset
    int16_t month;
    const char* zone;
    int64_t start;
    bool play;
    int64_t step_to;     // the calendar when the session ends (0: no step)
    bool reset;          // the stored tables gave way to new ones
    int64_t next_start;  // a second door, which changes nothing (0: none)
  };
  const MonthCase cases[] = {
      {"session ending at 00:00:01 on the 1st",
       e2e::utc_time(2027, 1, 1, 0, 5, 0), 0, "UTC",
       e2e::utc_time(2027, 1, 31, 23, 59, 57), true,
       e2e::utc_time(2027, 2, 1, 0, 0, 1), true,
       e2e::utc_time(2027, 2, 1, 0, 10, 0)},
      {"clock stepped back to the month before",
       e2e::utc_time(2027, 2, 1, 0, 0, 5), 1, "UTC",
       e2e::utc_time(2027, 1, 31, 22, 0, 0), true, 0, false,
       e2e::utc_time(2027, 2, 1, 1, 0, 0)},
      {"a node west of the one that started the month",
       e2e::utc_time(2027, 1, 31, 23, 30, 0), 1, "UTC",
       e2e::utc_time(2027, 1, 31, 23, 45, 0), true, 0, false, 0},
      {"a record a year old", e2e::utc_time(2027, 2, 10, 12, 0, 0), 1, "UTC",
       e2e::utc_time(2028, 2, 10, 12, 0, 0), false, 0, true, 0},
  };
  for (const MonthCase& c : cases) {
    SCOPED_TRACE(c.what);
    proof::TempDir shared;
    ASSERT_FALSE(shared.path().empty());
    const GameData stored = month_record(c.stamp, c.month);
    {
      std::ofstream out(shared.file("HOLDDRAW.DAT"), std::ios::binary);
      out.write(reinterpret_cast<const char*>(&stored), sizeof stored);
    }
    run_door(shared, c.start, c.zone, c.step_to, c.play);
    GameData d;
    ASSERT_TRUE(proof::read_record(shared.file("HOLDDRAW.DAT"), &d));
    int64_t last = c.step_to != 0 ? c.step_to : c.start;
    struct tm now;
    time_t last_t = static_cast<time_t>(last);
    gmtime_r(&last_t, &now);
    if (c.reset) {
      EXPECT_EQ(proof::num(d.table_month), now.tm_mon);
      EXPECT_EQ(proof::num(d.stamp_time), last);
      EXPECT_EQ(count_name(d, "Old Player"), 0);
    } else {
      EXPECT_EQ(proof::num(d.table_month), c.month);
      EXPECT_EQ(proof::num(d.stamp_time), c.stamp);
      EXPECT_EQ(count_name(d, "Old Player"), 10);
    }
    EXPECT_EQ(count_name(d, "Test Caller"), c.play ? 2 : 0);
    EXPECT_EQ(proof::num(d.total_profit) - proof::num(stored.total_profit),
              proof::num(d.month_profit) -
                  (c.reset ? 0 : proof::num(stored.month_profit)));
    if (c.next_start != 0) {
      run_door(shared, c.next_start, c.zone, 0, false);
      GameData after;
      ASSERT_TRUE(proof::read_record(shared.file("HOLDDRAW.DAT"), &after));
      EXPECT_EQ(std::memcmp(&after, &d, sizeof d), 0)
          << "the next door keeps it";
    }
  }
}

}  // namespace
