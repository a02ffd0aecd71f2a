// The pay-table files and the idle limit the configuration names: each
// case runs read_configuration in a child, which reports the house's pay
// rows, the file of each and the idle limit, or ends through the error log
// with the key, the file and the line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "bbs/bbs.h"
#include "bbs/bbs_fixture.h"
#include "door/door.h"
#include "poker/poker.h"

namespace {

using bbs_test::ChildResult;
using bbs_test::last_log_message;
using bbs_test::run_child;
using bbs_test::ScratchDir;
using bbs_test::write_file;

// The keys every configure() call begins with. A case's own keys are appended straight after, so
// the last line here must keep its line ending or the first appended key would run into DOOR_PATH.
// These lines end in CR LF while many appended ones end in LF alone, so one configuration often
// mixes both.
const std::string BASE =
    "DORINFO_FILE DORINFO1.DEF\r\n"
    "EXITINFO_FILE EXITINFO.BBS\r\n"
    "BBS_VERSION 1\r\n"
    "DOOR_PATH .\r\n";

// "g<game>=<row>|file<game>=<path>|" for every game, then the idle limit.
std::string report_tables() {
  // Runs in the child, after the configuration is read, because the tables and settings it looks
  // at are that process's own. Values come through pay_multiplier rather than from pay_table, so
  // the lookup is tested along with the parsing.
  std::string out;
  for (int g = 0; g < GAME_TYPES; ++g) {
    out += "g" + std::to_string(g) + "=";
    for (int r = 0; r < HAND_RANKS; ++r)
      out += (r ? "," : "") +
             std::to_string(pay_multiplier(static_cast<uint16_t>(g),
                                           static_cast<uint8_t>(r)));
    // The closing bar lets a test pin an empty path: "file0=|" is not found in "file0=draw.txt|",
    // while a bare "file0=" would be.
    out += "|file" + std::to_string(g) + "=" + settings.pay_table_path[g] + "|";
  }
  out +=
      "idle=" + std::to_string(door_ctl(DOOR_CTL_QUERY, CTL_IDLE_LIMIT)) + "|";
  return out;
}

// Writes the configuration under a relative name, so the caller's ScratchDir must already exist. A
// refusal ends the process that reads the configuration, hence the child: the test survives it and
// sees the exit code.
ChildResult configure(const std::string& text) {
  // The log of the case before must go first, or last_log_message could return its line for a run
  // that logged nothing.
  std::remove("HOLDDRAW.LOG");
  write_file("HOLDDRAW.CFG", text);
  return run_child([] {
    exit_record_reset();  // no exit record of an earlier test to write back
    settings_reset();
    play_state_reset();
    door_reset();
    read_configuration();
    // Reached only when read_configuration returns, so a refused configuration leaves the report
    // empty.
    bbs_test::child_report(report_tables());
  });
}

const char DRAW_800[] =
    "# A richer royal flush\n"
    "game draw\n"
    "ROYAL_FLUSH 800\n"
    "STRAIGHT_FLUSH 50\n"
    "FOUR_OF_A_KIND 25\n"
    "FULL_HOUSE 9\n"
    "FLUSH 6\n"
    "STRAIGHT 4\n"
    "THREE_OF_A_KIND 3\n"
    "TWO_PAIR 2\n"
    "JACKS_OR_BETTER 1\n";

// The expected row in the same comma form as report_tables, taken from pay_table itself so that
// the tests follow a change to the built-in values. Children do the configuring, so the table read
// here is still the built-in one.
std::string built_in_row(int g) {
  std::string row;
  for (int r = 0; r < HAND_RANKS; ++r)
    row += (r ? "," : "") + std::to_string(pay_table[g][r]);
  return row;
}

TEST(PayTableKeys, EachKeySetsItsGamesRowAndNoOther) {
  ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  write_file("draw.txt", DRAW_800);
  write_file("deuces.txt",
             "game deuces\nROYAL_FLUSH 800\nFOUR_DEUCES 200\n"
             "ROYAL_FLUSH_WITH_WILD 25\nFIVE_OF_A_KIND 15\n"
             "STRAIGHT_FLUSH 9\nFOUR_OF_A_KIND 5\nFULL_HOUSE 3\nFLUSH 2\n"
             "STRAIGHT 2\nTHREE_OF_A_KIND 1\n");
  // With no game line this file suits more than one game, which the case giving it to both Wild
  // Poker and Deuces Wild relies on.
  write_file("wild.txt", "FIVE_OF_A_KIND 200\nROYAL_FLUSH 400\n");
  // Names two categories only. The expected row has 7 at index 5, 300 at index 12 and 0 elsewhere:
  // a file replaces the whole row, and a category it leaves out pays nothing instead of keeping
  // its built-in pay.
  write_file("double.txt", "ROYAL_FLUSH 300\nFLUSH 7\n");
  // DRAW_800 by rank index: 0 for no category, jacks or better 1 at index 1, up to the straight
  // flush 50 at index 8. Indexes 9 to 11 are the wild-card hands the file does not name, and the
  // royal flush is last at 12.
  const std::string draw_row = "0,1,2,3,4,6,9,25,50,0,0,0,800";
  struct Case {
    const char* what;
    std::string keys;
    // Pieces that must each occur somewhere in the report; games a case does not list go
    // unchecked.
    std::vector<std::string> expect;
  } cases[] = {
      {"no key: the built-in table",
       "",
       {"g0=" + built_in_row(0) + "|file0=|", "g1=" + built_in_row(1) + "|",
        "g2=" + built_in_row(2) + "|", "g3=" + built_in_row(3) + "|file3=|"}},
      {"Draw Poker's file, the others built in",
       "PAY_TABLE_DRAW draw.txt\r\n",
       {"g0=" + draw_row + "|file0=draw.txt|",
        "g1=" + built_in_row(1) + "|file1=|", "g2=" + built_in_row(2) + "|"}},
      {"a file without a game line for Double Up",
       "pay_table_double ./double.txt\r\n",
       {"g0=" + built_in_row(0) + "|",
        "g1=0,0,0,0,0,7,0,0,0,0,0,0,300|file1=./double.txt|"}},
      {"the same file for two games is no refusal",
       "PAY_TABLE_WILD wild.txt\nPAY_TABLE_DEUCES wild.txt\n",
       {"g2=0,0,0,0,0,0,0,0,0,200,0,0,400|file2=wild.txt|",
        "g3=0,0,0,0,0,0,0,0,0,200,0,0,400|file3=wild.txt|"}},
      {"Deuces Wild",
       "PAY_TABLE_DEUCES " + dir.file("deuces.txt") + "\n",
       {"g3=0,0,0,1,2,2,3,5,9,15,25,200,800|file3=" + dir.file("deuces.txt") +
        "|"}},
      {"an empty key keeps the built-in row",
       "PAY_TABLE_DRAW\n",
       {"g0=" + built_in_row(0) + "|file0=|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChildResult r = configure(BASE + c.keys);
    // Stops here on a refusal, since the report would be empty and each search below would fail
    // without showing the logged reason.
    ASSERT_EQ(r.exit_code, 0) << last_log_message("HOLDDRAW.LOG");
    for (const std::string& piece : c.expect)
      EXPECT_NE(r.report.find(piece), std::string::npos)
          << piece << " not in " << r.report;
  }
}

// Every refusal is a configuration error at start-up naming the key, the
// file and, where one is to blame, the line.
TEST(PayTableKeys, EachBadTableIsRefusedWithItsFileAndLine) {
  ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  mkdir("adir", 0755);
  struct Case {
    const char* what;
    const char* key;
    const char* file;
    std::string text;  // written unless the file is "missing.txt"
    // The whole log line, compared for equality and not as a piece.
    const char* fatal;
    const char* max_bet = "10";
  } cases[] = {
      {"a file that is not there", "PAY_TABLE_DRAW", "missing.txt", "",
       "Configuration Error, PAY_TABLE_DRAW missing.txt cannot be opened "
       "(no such file)"},
      {"a directory", "PAY_TABLE_WILD", "adir", "",
       "Configuration Error, PAY_TABLE_WILD adir cannot be opened (a "
       "directory, not a regular file)"},
      {"an unknown category", "PAY_TABLE_DRAW", "t1.txt",
       "game draw\nROYAL_FLUSH 800\nROYAL_FLUSHES 900\n",
       "Configuration Error, PAY_TABLE_DRAW t1.txt line 3: unknown category "
       "\"ROYAL_FLUSHES\""},
      {"a category Draw Poker never makes", "PAY_TABLE_DRAW", "t2.txt",
       "ROYAL_FLUSH 800\n# wild cards only\nFIVE_OF_A_KIND 100\n",
       "Configuration Error, PAY_TABLE_DRAW t2.txt line 3: FIVE_OF_A_KIND is "
       "never made in Draw Poker"},
      {"two pair in Deuces Wild", "PAY_TABLE_DEUCES", "t3.txt",
       "game deuces\nTWO_PAIR 1\n",
       "Configuration Error, PAY_TABLE_DEUCES t3.txt line 2: TWO_PAIR is "
       "never made in Deuces Wild"},
      {"jacks or better in Wild Poker", "PAY_TABLE_WILD", "t4.txt",
       "JACKS_OR_BETTER 1\n",
       "Configuration Error, PAY_TABLE_WILD t4.txt line 1: JACKS_OR_BETTER is "
       "never made in Wild Poker"},
      {"a multiplier the table cannot hold", "PAY_TABLE_DOUBLE", "t5.txt",
       "game double\nFLUSH 5\nROYAL_FLUSH 40000\n",
       "Configuration Error, PAY_TABLE_DOUBLE t5.txt line 3: the multiplier "
       "must be a whole number from 0 to 32767"},
      {"a game line for another game", "PAY_TABLE_DOUBLE", "t6.txt",
       "# copied from the draw table\ngame draw\nFLUSH 5\n",
       "Configuration Error, PAY_TABLE_DOUBLE t6.txt line 2: a game line for "
       "Draw Poker, not Double Up"},
      {"a pay for no category", "PAY_TABLE_DRAW", "t7.txt", "NOTHING 1\n",
       "Configuration Error, PAY_TABLE_DRAW t7.txt line 1: NOTHING cannot "
       "pay: a hand of no category loses the wager"},
      {"a file that is no text", "PAY_TABLE_DRAW", "t8.txt",
       std::string("FLUSH 5\n\0\0\0", 11),
       "Configuration Error, PAY_TABLE_DRAW t8.txt line 2: not text (a NUL "
       "byte)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // These two names must stay as they are, one absent and the other a directory, for their cases
    // to mean anything.
    if (std::string(c.file) != "missing.txt" && std::string(c.file) != "adir")
      write_file(c.file, c.text);
    ChildResult r = configure(BASE + "MAXIMUM_BET " + c.max_bet + "\n" + c.key +
                              " " + c.file + "\n");
    EXPECT_EQ(r.exit_code, 5);
    // No report shows that the child ended inside read_configuration and did not carry on with a
    // bad table.
    EXPECT_EQ(r.report, "");
    EXPECT_EQ(last_log_message("HOLDDRAW.LOG"), c.fatal);
  }
}

TEST(IdleLimitKey, MinutesFromOneToSixtyDefaultTen) {
  ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  struct Case {
    const char* line;
    int idle;  // the door's limit, when accepted
    bool refused;
  } cases[] = {
      {"", 10, false},
      {"IDLE_LIMIT 3\n", 3, false},
      {"IDLE_LIMIT 1\r\n", 1, false},
      {"idle_limit 60  \n", 60, false},
      {"IDLE_LIMIT 0\n", 0, true},
      {"IDLE_LIMIT 61\n", 0, true},
      {"IDLE_LIMIT 100000000000\n", 0, true},
      {"IDLE_LIMIT ten\n", 0, true},
      {"IDLE_LIMIT 5m\n", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ChildResult r = configure(BASE + c.line);
    // Zero, too large, not a number and trailing letters all share one message, so the cases need
    // no text of their own.
    if (c.refused) {
      EXPECT_EQ(r.exit_code, 5);
      EXPECT_EQ(last_log_message("HOLDDRAW.LOG"),
                "Configuration Error, IDLE_LIMIT must be 1 to 60 minutes");
      continue;
    }
    ASSERT_EQ(r.exit_code, 0);
    // The closing bar matters here too: "idle=1|" does not match a report of "idle=10|", so a
    // limit of 1 cannot pass on the default.
    EXPECT_NE(r.report.find("idle=" + std::to_string(c.idle) + "|"),
              std::string::npos)
        << r.report;
  }
}

// The odds tool's reading: the bet bounds and the pay tables with the
// door's checks, none of the door's other keys.
TEST(ReadPayConfiguration, TablesAndBetsOnly) {
  ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  write_file("draw.txt", DRAW_800);
  // BASE is left out on purpose of the check: the run must end with 0 although the drop file, exit
  // record and door path keys are absent.
  write_file("HOLDDRAW.CFG", "PAY_TABLE_DRAW draw.txt\nBBS_VERSION 9\n");
  ChildResult r = run_child([] {
    exit_record_reset();
    settings_reset();
    read_pay_configuration();
    bbs_test::child_report(report_tables());
  });
  ASSERT_EQ(r.exit_code, 0) << last_log_message("HOLDDRAW.LOG");
  EXPECT_NE(r.report.find("g0=0,1,2,3,4,6,9,25,50,0,0,0,800|file0=draw.txt|"),
            std::string::npos)
      << r.report;
  EXPECT_NE(r.report.find("g3=" + built_in_row(3) + "|file3=|"),
            std::string::npos);
  // Its refusals are the door's own.
  write_file("HOLDDRAW.CFG", "PAY_TABLE_WILD draw.txt\nMAXIMUM_BET 50\n");
  // Nothing is reported this time, as the child should end inside the call; the exit code and the
  // log carry the result.
  r = run_child([] {
    exit_record_reset();
    settings_reset();
    read_pay_configuration();
  });
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(last_log_message("HOLDDRAW.LOG"),
            "Configuration Error, PAY_TABLE_WILD draw.txt line 2: a game line "
            "for Draw Poker, not Wild Poker");
  EXPECT_STREQ(pay_table_key(GAME_DEUCES_WILD), "PAY_TABLE_DEUCES");
  // GAME_TYPES is one past the last game, the first index with no key, and gives null instead of a
  // name.
  EXPECT_EQ(pay_table_key(GAME_TYPES), nullptr);
}

}  // namespace
