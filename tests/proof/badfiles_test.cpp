// Bad files: an empty, truncated, oversized or binary configuration, drop
// file, exit record or data file; a read error part-way through a file; a
// read-only door directory; a full disk.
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

const char NO_MINUTES[] =
    "Can't Open DORINFO file DORINFO1.DEF. (line 12 (minutes) missing)";
const char WRONG_SIZE[] =
    "Mangled/Incompatible HOLDDRAW.DAT file (./HOLDDRAW.DAT: ";

// A whole DORINFO1.DEF with the given line end and minutes.
std::string dorinfo(const std::string& eol, const std::string& minutes) {
  const char* lines[] = {"Test BBS",         "Test", "Sysop", "COM1",
                         "38400 BAUD,N,8,1", "0",    "Test",  "Caller",
                         "Nowhere",          "1",    "100"};
  std::string text;
  for (const char* l : lines) text += l + eol;
  return text + minutes + eol;
}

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
// The node's files as the BBS wrote them, the next event far off.
void write_node_files(const DoorRun& run) {
  e2e::DoorFiles files;
  files.event_in = 1400;
  run.write_files(files);
}

std::string record_bytes(const GameData& d) {
  return std::string(reinterpret_cast<const char*>(&d), sizeof d);
}

TEST(BadFiles, EachRefusedWithItsMessageOrTakenAsDefined) {
  const std::string stored = record_bytes(stored_record());
  const std::string dorinfo_lines = dorinfo("\r\n", "60");
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    const char* log;  // the message logged, or null: the door carries on
    int left = -1;    // the caller quits at once: the minutes written back
    const char* leaving = nullptr;  // and the door's word on leaving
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
      // A drop file without the caller's minutes is refused before the
      // exit record is touched: taken as 0 minutes it once wrote the
      // caller's time away in the BBS's record.
      {"empty drop file", "DORINFO1.DEF", "", NO_MINUTES},
      {"binary drop file", "DORINFO1.DEF", random_bytes(2, 4096),
       "Can't Open DORINFO file DORINFO1.DEF. (line 12 (minutes) "},
      {"drop file with endless lines", "DORINFO1.DEF",
       std::string(100000, 'n') + "\r\n" + std::string(100000, 'm'),
       NO_MINUTES},
      {"drop file cut short", "DORINFO1.DEF", dorinfo_lines.substr(0, 50),
       NO_MINUTES},
      {"drop file cut before line 12", "DORINFO1.DEF",
       dorinfo_lines.substr(0, dorinfo_lines.rfind("60")), NO_MINUTES},
      {"drop file with words for minutes", "DORINFO1.DEF",
       dorinfo("\r\n", "lots"),
       "Can't Open DORINFO file DORINFO1.DEF. (line 12 (minutes) not a "
       "number)"},
      // CR-only line ends are line ends; minutes beyond a day or below
      // zero are held to 0 to 1440.
      {"drop file with CR-only lines", "DORINFO1.DEF", dorinfo("\r", "60"),
       nullptr, 60},
      // A day's minutes, of which the event 1400 minutes away cuts 40.
      {"drop file with 40000 minutes", "DORINFO1.DEF", dorinfo("\r\n", "40000"),
       nullptr, 1400, "40 minutes lost due to BBS event."},
      {"drop file with -5 minutes", "DORINFO1.DEF", dorinfo("\r\n", "-5"),
       nullptr, 0},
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
      // A record of any other size is no record: refused, and kept as it
      // is for the sysop (once a 14-byte file was overwritten by the next
      // save, a 3058-byte one cut to size).
      {"data file cut short", "HOLDDRAW.DAT", stored.substr(0, 700),
       WRONG_SIZE},
      {"14-byte data file", "HOLDDRAW.DAT", stored.substr(0, 14), WRONG_SIZE},
      {"3058-byte data file", "HOLDDRAW.DAT", stored + random_bytes(6, 570),
       WRONG_SIZE},
      {"oversized data file", "HOLDDRAW.DAT", stored + random_bytes(6, 5000),
       WRONG_SIZE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorRun run(BASE);
    write_node_files(run);
    run.write_file(c.file, c.bytes);
    const std::string exit_before = run.read_file("EXITINFO.BBS");
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
    if (c.log != nullptr) {
      EXPECT_EQ(run.wait_exit(), 5) << run.screen().dump();
      std::string log = run.read_file("HOLDDRAW.LOG");
      EXPECT_NE(log.find(c.log), std::string::npos) << log;
      EXPECT_NE(run.stderr_text().find(c.log), std::string::npos)
          << "the sysop is not told";
      EXPECT_EQ(run.output().find(c.log), std::string::npos)
          << "the caller is told";
      // Refused files are left as they were; a refused configuration or
      // drop file comes before the exit record is read, which stays as
      // the BBS wrote it.
      EXPECT_EQ(run.read_file(c.file), c.bytes);
      if (std::string(c.file) != "HOLDDRAW.DAT") {
        EXPECT_EQ(run.read_file("EXITINFO.BBS"), exit_before);
      }
      continue;
    }
    if (c.left >= 0) {
      // The caller leaves at once: the minutes the door took from the drop
      // file go back into the exit record (the clock here stands still).
      if (c.left < 5) {
        ASSERT_TRUE(run.wait_output("Less Than 5 Minutes Remaining.", 0))
            << run.stderr_text();
        run.send("x");
      }
      ASSERT_TRUE(run.wait_output(proof::MENU_PROMPT, 0)) << run.stderr_text();
      run.send("QY");
      if (c.leaving != nullptr) {
        ASSERT_TRUE(run.wait_output(c.leaving, 0)) << run.screen().dump();
        run.send("x");
      }
      EXPECT_EQ(run.wait_exit(), 1) << run.screen().dump();
      std::string rec = run.read_file("EXITINFO.BBS");
      EXPECT_EQ(rec.size(), static_cast<size_t>(e2e::EXIT_V1_SIZE));
      EXPECT_EQ(proof::exit_minutes_left(rec), c.left);
      EXPECT_FALSE(run.exists("HOLDDRAW.LOG")) << run.read_file("HOLDDRAW.LOG");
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
    EXPECT_FALSE(run.exists("HOLDDRAW.LOG")) << run.read_file("HOLDDRAW.LOG");
  }
}

// A read that fails part-way through the configuration or the drop file
// (a disk error, stood in for by a preloaded library) is that file's fatal
// error with the system's reason, never taken for the file's end: the keys
// or lines after it are unknown.  A directory named as the file is refused
// at its opening.
TEST(BadFiles, AReadErrorIsTheFilesFatalErrorNotItsEnd) {
  const std::string drop = dorinfo("\r\n", "60");
  struct Case {
    const char* what;
    const char* file;
    long fail_after;  // bytes read before the error; -1: a directory
    const char* log;
  } cases[] = {
      // All the required keys come before the error: taken as the end,
      // the door used to carry on without the rest.
      {"configuration", "HOLDDRAW.CFG",
       static_cast<long>(GOOD_CONFIG.find("BANK_TYPE") + 4),
       "Unable to Open/Read Configuration File HOLDDRAW.CFG (Input/output "
       "error)"},
      {"configuration at its first byte", "HOLDDRAW.CFG", 0,
       "Unable to Open/Read Configuration File HOLDDRAW.CFG (Input/output "
       "error)"},
      {"drop file", "DORINFO1.DEF", static_cast<long>(drop.find("Caller")),
       "Can't Open DORINFO file DORINFO1.DEF. (Input/output error)"},
      {"configuration that is a directory", "HOLDDRAW.CFG", -1,
       "Unable to Open/Read Configuration File HOLDDRAW.CFG (a directory, not "
       "a regular file)"},
      {"drop file that is a directory", "DORINFO1.DEF", -1,
       "Can't Open DORINFO file DORINFO1.DEF. (a directory, not a regular "
       "file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorRun run(BASE);
    write_node_files(run);
    if (std::string(c.file) == "DORINFO1.DEF") run.write_file(c.file, drop);
    const std::string exit_before = run.read_file("EXITINFO.BBS");
    if (c.fail_after < 0) {
      std::remove(run.path(c.file).c_str());
      ASSERT_EQ(mkdir(run.path(c.file).c_str(), 0755), 0);
    } else {
      run.preload(HOLDDRAW_READ_FAILS);
      setenv("HOLDDRAW_READ_FAIL_FILE", c.file, 1);
      setenv("HOLDDRAW_READ_FAIL_AFTER", std::to_string(c.fail_after).c_str(),
             1);
    }
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
    EXPECT_EQ(run.wait_exit(), 5) << run.screen().dump();
    unsetenv("HOLDDRAW_READ_FAIL_FILE");
    unsetenv("HOLDDRAW_READ_FAIL_AFTER");
    std::string log = run.read_file("HOLDDRAW.LOG");
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
    EXPECT_EQ(run.read_file("EXITINFO.BBS"), exit_before);
    rmdir(run.path(c.file).c_str());
  }
}

}  // namespace
