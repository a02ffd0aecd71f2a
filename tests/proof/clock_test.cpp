// The calendar stepped while the door runs (the sysop's date, NTP): back
// two hours and forward three at the menu, under libfaketime.  The status
// clock and the exit record's time stamp follow the calendar; the caller's
// minutes, on the status line and in the exit record, do not move.
#include <gtest/gtest.h>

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

}  // namespace
