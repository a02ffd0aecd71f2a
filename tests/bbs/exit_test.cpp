// door_exit for every way a run ends, run in a child process: the message
// and its column as the caller receives them, the surplus cut and bank,
// and the minutes written into the exit record; warn_time_left's
// once-only warnings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "bbs/bbs.h"
#include "bbs/bbs_fixture.h"
#include "door/door.h"
#include "platform/platform.h"
#include "records/records.h"

using bbs_test::ChildResult;
using bbs_test::file_exists;
using bbs_test::last_log_message;
using bbs_test::read_file;
using bbs_test::run_child;
using bbs_test::ScratchDir;
using bbs_test::write_file;

namespace {

// 2026-03-10 14:05:09 UTC.
constexpr int64_t T0 = 1773151509;
constexpr size_t LEFT_AT = 435;  // minutes-left word of the version 1 record

std::string caller_output() {
  link_flush();
  std::vector<char> out(1 << 16);
  size_t n = script_link_output(out.data(), out.size());
  script_link_clear_output();
  return std::string(out.data(), n < out.size() ? n : out.size());
}

// A door run in progress: scripted caller on port 1 with ANSI, the fake
// clock, the exit record read, left minutes and to_event minutes to go.
void start_run(int left, int to_event, uint8_t bank) {
  door_reset();
  settings_reset();
  exit_record_reset();
  user_info_reset();
  warnings_reset();
  play_state_reset();
  console_init(80, 25);
  clock_use_fake(T0);
  command_line = CommandLine{};
  script_link_reset();
  script_kbd_reset();
  command_line.link = LINK_SCRIPT;
  for (uint8_t slot : {CTL_LOCAL_OUTPUT, CTL_LOCAL_INPUT, CTL_REMOTE_OUTPUT,
                       CTL_REMOTE_INPUT, CTL_ANSI})
    door_ctl(255, slot);
  door_ctl(1, CTL_COM_PORT);
  door_ctl(171, CTL_BBS_TYPE);
  std::snprintf(settings.exitinfo_path, sizeof settings.exitinfo_path,
                "EXITINFO.BBS");
  std::snprintf(settings.bank_path, sizeof settings.bank_path, "./");
  std::snprintf(user_info.user_name, sizeof user_info.user_name, "JOHN DOE");
  std::snprintf(id_product, sizeof id_product, "holddraw");
  settings.bank_type = bank;
  // A record that names an event (its time is set below).
  std::string record(EXITINFO_V1_SIZE, '\0');
  record.replace(exit_layouts[0].event_at, 6,
                 "\x05"
                 "00:00");
  write_file("EXITINFO.BBS", record);
  read_exitinfo("EXITINFO.BBS");
  event_time = static_cast<int32_t>(T0 + to_event * 60 + 30);
  time_end = static_cast<int32_t>(T0 + left * 60 + 30);
  fossil_init("HOLDDRAW.LOG");
  caller_output();
}

void report_exit(int code) {
  int64_t waited = clock_monotonic_ms() - T0 * 1000;
  bbs_test::child_report(std::to_string(code) + "|" + std::to_string(waited) +
                         "|" + caller_output());
}

struct ExitCase {
  const char* what;
  std::vector<uint8_t> reasons;
  int left;
  int to_event;
  uint8_t bank;
  const char* shown;  // sequence and text the caller receives, or null
  int written;        // minutes left in the exit record
};

const ExitCase exit_cases[] = {
    {"time up",
     {CTL_EXIT_TIME_UP},
     0,
     50,
     BANK_NONE,
     "\x1b[22;27HYour BBS Time Has Expired.",
     0},
    {"event, time not cut",
     {CTL_EXIT_EVENT},
     90,
     0,
     BANK_NONE,
     "\x1b[22;25HA BBS Event has been reached.",
     90},
    {"idle",
     {CTL_EXIT_IDLE},
     40,
     30,
     BANK_NONE,
     "\x1b[22;27HExiting Due To Inactivity.",
     40},
    {"time up and event",
     {CTL_EXIT_EVENT, CTL_EXIT_TIME_UP},
     0,
     0,
     BANK_NONE,
     "\x1b[22;27HYour BBS Time Has Expired.",
     0},
    {"surplus lost",
     {},
     40,
     30,
     BANK_NONE,
     "\x1b[22;15H10 minutes lost due to BBS event.  Press Any Key.",
     30},
    {"surplus banked",
     {},
     40,
     30,
     BANK_ORV,
     "\x1b[22;10H10 minutes placed in bank due to BBS event.  Press Any Key.",
     30},
    {"no surplus",
     {},
     30,
     30,
     BANK_NONE,
     "\x1b[22;15H0 minutes lost due to BBS event.  Press Any Key.",
     30},
    {"time before the event", {}, 20, 30, BANK_ORV, nullptr, 20},
};

TEST(DoorExit, EveryEnding) {
  ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const ExitCase& c : exit_cases) {
    SCOPED_TRACE(c.what);
    std::remove("ORV-BANK.EXT");
    std::remove("MODUSER.DAT");
    std::remove("HOLDDRAW.DAT");
    ChildResult r = run_child([&c] {
      start_run(c.left, c.to_event, c.bank);
      std::snprintf(settings.moduser_path, sizeof settings.moduser_path,
                    "MODUSER.DAT");
      // A session that dealt a hand and lost is still open.
      std::snprintf(settings.door_path, sizeof settings.door_path, "./");
      std::snprintf(settings.ascii_score_path, sizeof settings.ascii_score_path,
                    "HOLDDRAW.ASC");
      std::snprintf(settings.ansi_score_path, sizeof settings.ansi_score_path,
                    "HOLDDRAW.ANS");
      play_state.session_hands = 1;
      play_state.session_profit = -3;
      script_link_input("\r", 1);  // the key a surplus message waits for
      for (uint8_t slot : c.reasons) door_ctl(255, slot);
      platform_set_exit_hook(report_exit);
      door_exit();
    });
    EXPECT_EQ(r.exit_code, 1);
    ASSERT_EQ(r.report.substr(0, 2), "1|");
    // A reason message stays two seconds; the others wait for a key.
    EXPECT_EQ(std::stol(r.report.substr(2)), c.reasons.empty() ? 0 : 2000);
    if (c.shown != nullptr) {
      EXPECT_NE(r.report.find(c.shown), std::string::npos) << r.report;
    } else {
      EXPECT_EQ(r.report.find("minutes"), std::string::npos) << r.report;
    }
    std::string record = read_file("EXITINFO.BBS");
    ASSERT_EQ(record.size(), EXITINFO_V1_SIZE);
    EXPECT_EQ(record[LEFT_AT], c.written);
    EXPECT_EQ(record[LEFT_AT + 1], 0);
    // Every ending enters the open session in the tables: a caller cannot
    // keep a loss off the worst table by the way the run ends.
    std::string data = read_file("HOLDDRAW.DAT");
    ASSERT_EQ(data.size(), sizeof(GameData));
    GameData d;
    std::memcpy(&d, data.data(), sizeof d);
    EXPECT_STREQ(d.worst_name[0], "JOHN DOE");
    // Packed fields, read by value.
    EXPECT_EQ(int32_t{d.worst_profit[0]}, -3);
    EXPECT_EQ(int32_t{d.month_profit}, -3);
    // Every ending writes the change of time, the cut to an event included.
    EXPECT_EQ(read_file("MODUSER.DAT"),
              "0\n\n\n\n\n\n\n\n" + std::to_string(c.written - c.left) + "\n");
    std::string bank = read_file("ORV-BANK.EXT");
    if (c.bank == BANK_ORV && c.left >= c.to_event) {
      ASSERT_EQ(bank.size(), sizeof(BankRecord));
      EXPECT_EQ(bank[51], c.left - c.to_event);
      EXPECT_STREQ(bank.c_str() + 1, "JOHN DOE");
    } else {
      EXPECT_EQ(bank, "");
    }
  }
}

TEST(DoorExit, LostCarrierSendsNothingMore) {
  ScratchDir dir;
  ChildResult r = run_child([] {
    start_run(40, 30, BANK_NONE);
    std::snprintf(settings.moduser_path, sizeof settings.moduser_path,
                  "MODUSER.DAT");
    adjust_time_left(-5 * 60);
    door_ctl(255, CTL_EXIT_CARRIER);
    platform_set_exit_hook(report_exit);
    door_exit();
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.report.find("carrier"), std::string::npos);
  std::string record = read_file("EXITINFO.BBS");
  ASSERT_EQ(record.size(), EXITINFO_V1_SIZE);
  EXPECT_EQ(record[LEFT_AT], 35);
  // The caller who hung up still has the change of time handed back.
  EXPECT_EQ(read_file("MODUSER.DAT"), "0\n\n\n\n\n\n\n\n-5\n");
}

TEST(DoorExit, OutsideBankGetsALine) {
  ScratchDir dir;
  ChildResult r = run_child([] {
    start_run(52, 40, BANK_THE_BANK);
    script_link_input("x", 1);
    door_exit();
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(read_file("THEBANK.EXT"), "JOHN DOE:12\r\n");
  EXPECT_EQ(read_file("EXITINFO.BBS")[LEFT_AT], 40);
}

// The door's own bank file that cannot be stored drops the hand-over, as
// the bank has always done, but the sysop reads in the log what was lost.
TEST(DoorExit, AnOrvHandOverThatCannotBeStoredIsNoted) {
  ScratchDir dir;
  ChildResult r = run_child([] {
    start_run(52, 40, BANK_ORV);
    std::snprintf(settings.bank_path, sizeof settings.bank_path, "no-dir/");
    script_link_input("x", 1);
    door_exit();
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(last_log_message("HOLDDRAW.LOG"),
            "Can't Write no-dir/ORV-BANK.EXT. (no such file) 12 minutes not "
            "banked.");
  EXPECT_EQ(read_file("EXITINFO.BBS")[LEFT_AT], 40);
}

TEST(DoorExit, OutsideBankNotOpenableIsFatalAfterTheRecord) {
  ScratchDir dir;
  mkdir("THEBANK.EXT", 0777);  // no file can be opened under that name
  ChildResult r = run_child([] {
    start_run(52, 40, BANK_THE_BANK);
    script_link_input("x", 1);
    door_exit();
  });
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(last_log_message("HOLDDRAW.LOG"),
            "Unable to Open External Banking File");
  // The fatal ending still hands the caller's minutes (cut to the event)
  // back to the BBS.
  std::string record = read_file("EXITINFO.BBS");
  ASSERT_EQ(record.size(), EXITINFO_V1_SIZE);
  EXPECT_EQ(record[LEFT_AT], 40);
}

// A hang-up seen while a file is waited for: outside the exit it starts
// the carrier exit at once; inside the exit (the bank file, held by another
// program) the wait goes on to its bound and the exit is not started again.
TEST(DoorExit, HangUpDuringAFileWait) {
  ScratchDir dir;
  write_file("HELD.DAT", "");
  for (const char* held : {"HELD.DAT", "ORV-BANK.EXT"}) {
    SCOPED_TRACE(held);
    bbs_test::FileHolder holder([held] {
      int denied = 0;
      return share_open(held, "wb", SHARE_DENY_ALL, &denied);
    });
    ASSERT_TRUE(holder.held());
    bool in_exit = std::string(held) == "ORV-BANK.EXT";
    ChildResult r = run_child([in_exit] {
      start_run(40, 30, BANK_ORV);
      if (in_exit) script_link_input("\r", 1);  // the bank message's key
      script_link_hangup();
      platform_set_exit_hook(report_exit);
      if (in_exit) door_exit();
      shared_fopen(OPEN_WRITE, "HELD.DAT", "", 1);
      bbs_test::child_report("the wait ended without the exit");
    });
    EXPECT_EQ(r.exit_code, 1) << r.report;
    ASSERT_EQ(r.report.substr(0, 2), "1|") << r.report;
    // The fake clock: time passes only in the retry pauses.
    long waited = std::stol(r.report.substr(2));
    if (in_exit) {
      EXPECT_NEAR(waited, bbs_test::DOCUMENTED_RETRY_WINDOW_MS, 1000);
    } else {
      EXPECT_EQ(waited, 0);
    }
    EXPECT_EQ(read_file("EXITINFO.BBS")[LEFT_AT], in_exit ? 30 : 40);
  }
}

// The caller hangs up at the bank message's key: the exit goes on instead
// of starting again, so the minutes cut are still banked.
TEST(DoorExit, HangUpAtTheBankMessageStillBanksTheSurplus) {
  ScratchDir dir;
  ChildResult r = run_child([] {
    start_run(40, 30, BANK_ORV);
    script_link_hangup();  // no key comes: the line is gone
    platform_set_exit_hook(report_exit);
    door_exit();
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.report.substr(0, 2), "1|") << r.report;
  std::string bank = read_file("ORV-BANK.EXT");
  ASSERT_EQ(bank.size(), sizeof(BankRecord));
  EXPECT_EQ(bank[51], 10);
  EXPECT_EQ(read_file("EXITINFO.BBS")[LEFT_AT], 30);
}

TEST(DoorExit, UnknownEventCutsNothing) {
  ScratchDir dir;
  ChildResult r = run_child([] {
    start_run(40, -500, BANK_NONE);
    door_ctl(0, CTL_EVENT_KNOWN);
    platform_set_exit_hook(report_exit);
    door_exit();
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.report.find("minutes"), std::string::npos);
  EXPECT_EQ(read_file("EXITINFO.BBS")[LEFT_AT], 40);
}

// MODUSER.DAT at the end holds the net change of the caller's time: every
// move of time_end during the run, the cut to an event included, in whole
// minutes cut toward zero; never the time spent playing.
TEST(DoorExit, ModuserHoldsTheNetChangeOfTheCallersTime) {
  struct Case {
    const char* what;
    std::vector<int32_t> moves;  // adjust_time_left, in seconds
    int left, to_event;
    const char* line9;
  } cases[] = {
      {"nothing changed", {}, 60, 100, "0"},
      {"a wager lost, then a win", {-300, 60 * 15}, 60, 100, "10"},
      {"wagers lost", {-600, -300}, 60, 100, "-15"},
      {"a part minute is not counted", {-90}, 60, 100, "-1"},
      {"the cut to the event", {}, 40, 30, "-10"},
      {"a win cut back by the event", {600}, 40, 45, "5"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("MODUSER.DAT");
    ChildResult r = run_child([&c] {
      start_run(c.left, c.to_event, BANK_NONE);
      std::snprintf(settings.moduser_path, sizeof settings.moduser_path,
                    "MODUSER.DAT");
      // Time passes as the caller plays: it is not part of the change.
      clock_advance_ms(7 * 60 * 1000);
      for (int32_t seconds : c.moves) adjust_time_left(seconds);
      script_link_input("\r", 1);
      door_exit();
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(read_file("MODUSER.DAT"),
              std::string("0\n\n\n\n\n\n\n\n") + c.line9 + "\n");
  }
  // Nothing else is left in the directory: no temporary file.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    std::string name = e.path().filename();
    if (name != "EXITINFO.BBS" && name != "MODUSER.DAT") ADD_FAILURE() << name;
    ++entries;
  }
  EXPECT_EQ(entries, 2);
}

TEST(DoorExit, NoModuserFileWithoutAPath) {
  ScratchDir dir;
  ChildResult r = run_child([] {
    start_run(40, 100, BANK_NONE);
    adjust_time_left(600);
    door_exit();
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(file_exists("MODUSER.DAT"));
}

// A fatal ending once the caller's time is known writes MODUSER.DAT as it
// writes the exit record: under a BBS that reads only the MODUSER file
// (no exit record configured) the minutes won or lost still go back.
TEST(DoorExit, AFatalEndingWritesTheModuserFile) {
  for (bool exit_record : {true, false}) {
    SCOPED_TRACE(exit_record ? "with the exit record" : "EXITINFO_FILE NONE");
    ScratchDir dir;
    ChildResult r = run_child([exit_record] {
      start_run(40, 100, BANK_NONE);
      if (!exit_record) {
        exit_record_reset();
        settings.no_exitinfo = 1;
        ASSERT_EQ(read_exitinfo(""), 0);
      }
      std::snprintf(settings.moduser_path, sizeof settings.moduser_path,
                    "MODUSER.DAT");
      adjust_time_left(-7 * 60);
      log_error(LOG_FATAL, "HOLDDRAW.LOG", "Can't Open HOLDDRAW.DAT file");
    });
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_EQ(last_log_message("HOLDDRAW.LOG"), "Can't Open HOLDDRAW.DAT file");
    EXPECT_EQ(read_file("MODUSER.DAT"), "0\n\n\n\n\n\n\n\n-7\n");
    if (exit_record) {
      EXPECT_EQ(read_file("EXITINFO.BBS")[LEFT_AT], 33);
    }
  }
}

// A MODUSER file that cannot be written is the door's failure, not a quiet
// end: the caller's change of time would be lost to the BBS.
TEST(DoorExit, AModuserFileThatCannotBeWrittenIsFatal) {
  ScratchDir dir;
  mkdir("MODUSER.DAT", 0777);  // nothing can be renamed over a directory
  ChildResult r = run_child([] {
    start_run(40, 100, BANK_NONE);
    std::snprintf(settings.moduser_path, sizeof settings.moduser_path,
                  "MODUSER.DAT");
    adjust_time_left(600);
    script_link_input("\r", 1);
    door_exit();
  });
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(last_log_message("HOLDDRAW.LOG")
                .rfind("Can't Write MODUSER file MODUSER.DAT. (", 0),
            0u)
      << last_log_message("HOLDDRAW.LOG");
  // The exit record went back before the failure was logged.
  EXPECT_EQ(read_file("EXITINFO.BBS")[LEFT_AT], 50);
}

int count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at + 1))
    ++n;
  return n;
}

const char* const TEN = "Less Than 10 Minutes Remaining.  Press Any Key.";
const char* const FIVE = "Less Than 5 Minutes Remaining.  Press Any Key.";
const char* const EVENT =
    "Less Than 7 Minutes Remaining Until a BBS event.  Press Any Key.";

class WarnTimeLeft : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  void TearDown() override {
    link_close();
    clock_use_real();
  }
  // Calls warn_time_left twice with keys ready; the caller's bytes.
  std::string warn_twice() {
    script_link_input("abcd", 4);
    warn_time_left(4);
    warn_time_left(4);
    return caller_output();
  }
  ScratchDir dir_;
};

TEST_F(WarnTimeLeft, TenMinutesOnce) {
  start_run(8, 100, BANK_NONE);
  std::string out = warn_twice();
  EXPECT_EQ(count(out, std::string("\x1b[22;16H") + TEN), 1);
  EXPECT_EQ(count(out, FIVE), 0);
  EXPECT_EQ(count(out, EVENT), 0);
}

TEST_F(WarnTimeLeft, FiveMinutesOnceEvenAfterMoreTime) {
  start_run(4, 100, BANK_NONE);
  std::string out = warn_twice();
  EXPECT_EQ(count(out, std::string("\x1b[22;16H") + FIVE), 1);
  EXPECT_EQ(count(out, TEN), 0);
  // The sysop gives time back and takes it again: no second warning.
  adjust_time_left(20 * 60);
  adjust_time_left(-20 * 60);
  EXPECT_EQ(count(warn_twice(), FIVE), 0);
}

TEST_F(WarnTimeLeft, EventThenFiveMinutesInOneCall) {
  start_run(3, 6, BANK_NONE);
  script_link_input("ab", 2);
  warn_time_left(1);
  std::string out = caller_output();
  size_t event_at = out.find(std::string("\x1b[22;8H") + EVENT);
  size_t five_at = out.find(FIVE);
  ASSERT_NE(event_at, std::string::npos);
  ASSERT_NE(five_at, std::string::npos);
  EXPECT_LT(event_at, five_at);
  EXPECT_EQ(count(warn_twice(), EVENT), 0);
}

TEST_F(WarnTimeLeft, NothingWithTimeToSpare) {
  start_run(30, 100, BANK_NONE);
  std::string out = warn_twice();
  EXPECT_EQ(count(out, "Less Than"), 0);
}

}  // namespace
