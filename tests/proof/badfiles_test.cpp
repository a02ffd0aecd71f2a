// Bad files: an empty, truncated, oversized or binary configuration, drop
// file, exit record or data file; a read-only door directory; a full disk.
// Each either ends start-up with the door's own message in HOLDDRAW.LOG
// and exit code 5, or the door carries on as it defines: and nothing
// already stored is lost.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <random>

#include "proof/proof.h"

namespace {

using e2e::DoorRun;

const int64_t BASE = e2e::utc_time(2026, 3, 10, 12, 0, 0);

std::string random_bytes(unsigned seed, size_t n) {
  std::mt19937 random(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(random() & 0xff);
  return s;
}

const char LOCAL_NEEDS_TERMINAL[] = "Local use needs the sysop's terminal";

const std::string GOOD_CONFIG =
    "DORINFO_FILE DORINFO1.DEF\nEXITINFO_FILE EXITINFO.BBS\nBBS_VERSION 1\n"
    "DOOR_PATH .\nBANK_TYPE NONE\nMINIMUM_BET 1\nMAXIMUM_BET 10\n"
    "FAKE_PLAY ON\n";

// A record as another node left it: a month with two sessions.
GameData stored_record() {
  GameData d = {};
  d.version = GAME_DATA_VERSION;
  d.stamp_time = static_cast<int32_t>(BASE - 86400);
  d.total_profit = 1234;
  d.month_profit = 77;
  d.table_month = 2;  // March
  std::snprintf(d.top_name[0], SCORE_NAME_SIZE, "Earlier Winner");
  d.top_profit[0] = 80;
  std::snprintf(d.top_date[0], SCORE_DATE_SIZE, " 9:00,  9th");
  std::snprintf(d.worst_name[0], SCORE_NAME_SIZE, "Earlier Loser");
  d.worst_profit[0] = -3;
  std::snprintf(d.worst_date[0], SCORE_DATE_SIZE, " 9:30,  9th");
  std::snprintf(d.royal_name, SCORE_NAME_SIZE, "Royal Holder");
  d.royal_month = 1;
  d.royal_year = 126;
  return d;
}
std::string record_bytes(const GameData& d) {
  return std::string(reinterpret_cast<const char*>(&d), sizeof d);
}

TEST(BadFiles, EachRefusedWithItsMessageOrTakenAsDefined) {
  const std::string stored = record_bytes(stored_record());
  const std::string dorinfo_lines =
      "Test BBS\r\nTest\r\nSysop\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nTest\r\n"
      "Caller\r\nNowhere\r\n1\r\n100\r\n60\r\n";
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    const char* log;  // the message logged, or null: the door carries on
    bool ask_ansi = false;
  } cases[] = {
      {"empty configuration", "HOLDDRAW.CFG", "",
       "Configuration Error, DORINFO_FILE not set"},
      {"configuration cut short", "HOLDDRAW.CFG", GOOD_CONFIG.substr(0, 40),
       "Configuration Error, EXITINFO_FILE not set"},
      {"binary configuration", "HOLDDRAW.CFG", random_bytes(1, 4096),
       "Configuration Error, DORINFO_FILE not set"},
      // The reader stops after 400 KiB or 400 lines: what lies beyond
      // is never looked at.
      {"configuration with a megabyte line", "HOLDDRAW.CFG",
       "DORINFO_FILE " + std::string(1 << 20, 'D') + "\n" + GOOD_CONFIG,
       "Configuration Error, DORINFO_FILE not set"},
      {"configuration led by a long line", "HOLDDRAW.CFG",
       "; " + std::string(300000, 'c') + "\n" + GOOD_CONFIG, nullptr},
      {"configuration with a long path", "HOLDDRAW.CFG",
       GOOD_CONFIG + "DOOR_PATH " + std::string(2000, 'p') + "\n",
       "Configuration Error, DOOR_PATH too long"},
      // Past the reader's bound the line has no end: not applied.
      {"configuration with a megabyte path", "HOLDDRAW.CFG",
       GOOD_CONFIG + "DOOR_PATH " + std::string(1 << 20, 'p') + "\n", nullptr},
      {"configuration padded with comments", "HOLDDRAW.CFG",
       std::string(1 << 16, '\n') + "; " + std::string(1 << 16, 'c') + "\n" +
           GOOD_CONFIG,
       "Configuration Error, DORINFO_FILE not set"},
      {"configuration after a few comments", "HOLDDRAW.CFG",
       std::string(300, '\n') + "; " + std::string(1 << 16, 'c') + "\n" +
           GOOD_CONFIG,
       nullptr},
      // A drop file without its port line says local use, which needs the
      // sysop's terminal.
      {"empty drop file", "DORINFO1.DEF", "", LOCAL_NEEDS_TERMINAL},
      {"binary drop file", "DORINFO1.DEF", random_bytes(2, 4096),
       LOCAL_NEEDS_TERMINAL},
      {"drop file with endless lines", "DORINFO1.DEF",
       std::string(100000, 'n') + "\r\n" + std::string(100000, 'm'),
       LOCAL_NEEDS_TERMINAL},
      {"drop file cut short", "DORINFO1.DEF", dorinfo_lines.substr(0, 50),
       nullptr, true},
      {"drop file with endless names", "DORINFO1.DEF",
       "B\r\nS\r\nO\r\nCOM1\r\n0\r\n0\r\n" + std::string(100000, 'f') + "\r\n" +
           std::string(100000, 'l') + "\r\nC\r\n1\r\n1\r\n60\r\n",
       nullptr},
      {"empty exit record", "EXITINFO.BBS", "", nullptr},
      {"exit record cut short", "EXITINFO.BBS", std::string(437, '\0'),
       nullptr},
      {"binary exit record", "EXITINFO.BBS", random_bytes(3, 1493), nullptr},
      {"oversized exit record", "EXITINFO.BBS", random_bytes(4, 100000),
       nullptr},
      {"empty data file", "HOLDDRAW.DAT", "",
       "Mangled/Incompatible HOLDDRAW.DAT file"},
      {"binary data file", "HOLDDRAW.DAT", "\x37" + random_bytes(5, 2487),
       "Mangled/Incompatible HOLDDRAW.DAT file"},
      {"data file cut short", "HOLDDRAW.DAT", stored.substr(0, 700), nullptr},
      {"oversized data file", "HOLDDRAW.DAT", stored + random_bytes(6, 5000),
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorRun run(BASE);
    e2e::DoorFiles files;
    files.event_in = 1400;
    run.write_files(files);
    run.write_file(c.file, c.bytes);
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
    if (c.log != nullptr) {
      EXPECT_EQ(run.wait_exit(), 5) << run.screen().dump();
      std::string log = run.read_file("HOLDDRAW.LOG");
      EXPECT_NE(log.find(c.log), std::string::npos) << log;
      EXPECT_NE(run.stderr_text().find(c.log), std::string::npos)
          << "the sysop is not told";
      EXPECT_EQ(run.output().find(c.log), std::string::npos)
          << "the caller is told";
      // Refused files are left as they were.
      EXPECT_EQ(run.read_file(c.file), c.bytes);
      continue;
    }
    if (c.ask_ansi) {
      // No graphics line and no minutes: the door asks about ANSI, then
      // carries on with a caller whose time is up (the clock here stands
      // still, so it never runs out); the caller leaves.
      ASSERT_TRUE(run.wait_output("[Y/n]", 0)) << run.stderr_text();
      ASSERT_TRUE(run.send_wait("y", "Less Than 5 Minutes Remaining."));
      ASSERT_TRUE(run.send_wait("x", proof::MENU_PROMPT));
      run.send("QY");
      EXPECT_EQ(run.wait_exit(), 1);
      std::string rec = run.read_file("EXITINFO.BBS");
      EXPECT_EQ(rec.size(), static_cast<size_t>(e2e::EXIT_V1_SIZE));
      EXPECT_EQ(proof::exit_minutes_left(rec), 0);
      continue;
    }
    // The door carries on: the caller plays, the exit record is whole.
    ASSERT_TRUE(proof::play_one_hand_and_quit(run) && run.wait_exit() == 1)
        << run.stderr_text() << run.screen().dump();
    // The exit record is written in place: a shorter one grows to its
    // layout, a longer one keeps its tail as the BBS wrote it.
    std::string rec = run.read_file("EXITINFO.BBS");
    if (std::string(c.file) == "EXITINFO.BBS" &&
        c.bytes.size() > static_cast<size_t>(e2e::EXIT_V1_SIZE)) {
      EXPECT_EQ(rec.size(), c.bytes.size());
      EXPECT_EQ(rec.substr(e2e::EXIT_V1_SIZE),
                c.bytes.substr(e2e::EXIT_V1_SIZE));
    } else {
      EXPECT_EQ(rec.size(), static_cast<size_t>(e2e::EXIT_V1_SIZE));
    }
    GameData d;
    ASSERT_TRUE(proof::read_record(run.path("HOLDDRAW.DAT"), &d));
    if (std::string(c.file) == "HOLDDRAW.DAT") {
      // What the short or long file held is kept and built on.
      EXPECT_EQ(
          proof::field(d.top_name[0], SCORE_NAME_SIZE) == "Earlier Winner" ||
              proof::field(d.top_name[1], SCORE_NAME_SIZE) == "Earlier Winner",
          true);
      EXPECT_NE(proof::num(d.total_profit), 0);
      if (c.bytes.size() >= sizeof(GameData)) {
        EXPECT_EQ(proof::field(d.royal_name, SCORE_NAME_SIZE), "Royal Holder");
      }
    }
    EXPECT_FALSE(run.exists("HOLDDRAW.LOG")) << run.read_file("HOLDDRAW.LOG");
  }
}

}  // namespace
