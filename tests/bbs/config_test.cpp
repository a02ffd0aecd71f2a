// The configuration reader: every case runs read_configuration in a child
// process, which reports the settings it filled or ends through the error
// log; the table holds what each file must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "bbs/bbs.h"
#include "bbs/bbs_fixture.h"
#include "door/door.h"

using bbs_test::ChildResult;
using bbs_test::last_log_message;
using bbs_test::run_child;
using bbs_test::ScratchDir;
using bbs_test::write_file;

namespace {

// Feeds configuration texts to the door's reader and checks the settings or the error that comes
// out. A bad file ends the process, so these reads run in a forked child: it resets its settings,
// reads HOLDDRAW.CFG and sends the result back through a pipe as one line of "field=value|"
// pieces, while a fatal error leaves exit code 5 and a line in HOLDDRAW.LOG. File names are
// relative, so a ScratchDir must be alive before files are written. The last test calls the parser
// directly, without a child.
const std::string BASE =
    "DORINFO_FILE DORINFO1.DEF\r\n"
    "EXITINFO_FILE EXITINFO.BBS\r\n"
    "BBS_VERSION 2\r\n"
    "DOOR_PATH /srv/door\r\n";

// Each value is closed by '|', the last one too, so a search for "bet=1-10|" cannot match
// "bet=1-100|". The search is not tied to the start of a field, so a field name must not be the
// tail of another. ver is what the door layer holds, not the key's number: BBS_VERSION 1 shows as
// 171 and 2 as 172.
std::string report_settings() {
  char text[4096];
  std::snprintf(
      text, sizeof text,
      "dor=%s|exit=%s|none=%d|ver=%d|door=%s|ansi=%s|ascii=%s|bank=%s|"
      "type=%d|bet=%d-%d|fake=%d|mod=%s|html=%s|classic=%d|wwiv=%s|"
      "real=%d|bbs=%s|",
      settings.dorinfo_path, settings.exitinfo_path, settings.no_exitinfo,
      door_ctl(DOOR_CTL_QUERY, CTL_BBS_TYPE), settings.door_path,
      settings.ansi_score_path, settings.ascii_score_path, settings.bank_path,
      settings.bank_type, play_state.min_bet, play_state.max_bet,
      play_state.fake_allowed, settings.moduser_path, settings.html_score_path,
      settings.classic_deal, settings.wwiv_user_path, settings.door32_real_name,
      settings.bbs_name);
  return text;
}

// The drop file, exit record and MODUSER file given on the command line
// (start-up puts them in the settings before reading); empty for none.
struct GivenPaths {
  // Empty strings rather than null, because configure() hands them to a %s format.
  const char* drop = "";
  const char* exit = "";
  const char* moduser = "";
};

// Reads text as HOLDDRAW.CFG in a child; the report, or the fatal message.
ChildResult configure(const std::string& text, bool write_config = true,
                      GivenPaths given = {}) {
  // A log left by the case before would still supply a last message, and a left-over configuration
  // would defeat the run that wants none.
  std::remove("HOLDDRAW.LOG");
  std::remove("HOLDDRAW.CFG");
  if (write_config) write_file("HOLDDRAW.CFG", text);
  // The child changes only its own copy of the settings, so one case cannot alter what the next
  // one starts from.
  return run_child([given] {
    settings_reset();
    play_state_reset();
    door_reset();
    // Must come after the resets and before the read, which has to find these paths already set.
    std::snprintf(settings.dorinfo_path, SETTINGS_PATH_LEN, "%s", given.drop);
    std::snprintf(settings.exitinfo_path, SETTINGS_PATH_LEN, "%s", given.exit);
    std::snprintf(settings.moduser_path, SETTINGS_PATH_LEN, "%s",
                  given.moduser);
    read_configuration();
    // Reached only when the file was accepted; a fatal error ends the child inside the read, and
    // the report stays empty.
    bbs_test::child_report(report_settings());
  });
}

struct ConfigCase {
  const char* what;
  std::string text;
  const char* fatal;                // the logged message, or null
  // A piece may bring its own '|' to make a trailing blank visible, as in "ansi=my scores.ans |";
  // otherwise the test adds it.
  std::vector<std::string> expect;  // "field=value" pieces of the report
  GivenPaths given = {};            // paths from the command line
};

// The longest path that still takes the closing '/': 254 + 1 = 255 characters. A path of 255
// leaves no room for it and is refused.
const std::string PATH_254(254, 'p');

// Many cases add a line to BASE, whose keys it may repeat: the later line wins. Unusable bets fall
// back instead of failing: a minimum of 0 becomes 1, a maximum of 500 becomes 10, and 50 above 20
// puts both back to 1-10. Required keys are checked in the order drop file, exit record, version,
// door path, and only the first failure is logged. The garbage text states its length, 10, because
// it holds NUL bytes. The table must stay below BASE and PATH_254, since its entries are built
// from them at start-up.
const ConfigCase config_cases[] = {
    {"defaults",
     BASE,
     nullptr,
     {"dor=DORINFO1.DEF", "exit=EXITINFO.BBS", "none=0", "ver=172",
      "door=/srv/door/", "ansi=HOLDDRAW.ANS", "ascii=HOLDDRAW.ASC", "bank=./",
      "type=0", "bet=1-10", "fake=1", "mod=", "html=", "classic=0",
      "wwiv=", "real=0", "bbs="}},
    {"WWIV user list and real names",
     BASE +
         "WWIV_USER_FILE /srv/bbs/wwiv/data/user.lst\r\ndoor32_name real\r\n",
     nullptr,
     {"wwiv=/srv/bbs/wwiv/data/user.lst", "real=1"}},
    {"DOOR32_NAME other than REAL keeps the handle",
     BASE + "DOOR32_NAME HANDLE\r\n",
     nullptr,
     {"real=0"}},
    {"the BBS's name for the web page, blanks after it dropped",
     BASE + "BBS_NAME The Rusty Anchor \t \r\n",
     nullptr,
     {"bbs=The Rusty Anchor"}},
    {"web page",
     BASE + "HTML_SCORE_FILE /srv/www/scores.html\r\n",
     nullptr,
     {"html=/srv/www/scores.html"}},
    {"MODUSER file",
     BASE + "MODUSER_FILE /srv/bbs/node1/MODUSER.DAT\r\n",
     nullptr,
     {"mod=/srv/bbs/node1/MODUSER.DAT"}},
    {"LF-only lines",
     "DORINFO_FILE d\nEXITINFO_FILE e\nBBS_VERSION 1\n"
     "DOOR_PATH x\n",
     nullptr,
     {"dor=d", "exit=e", "ver=171", "door=x/"}},
    {"key in any case, repeated key",
     BASE + "door_path /srv/poker\r\n",
     nullptr,
     {"door=/srv/poker/"}},
    {"separator kept, '=' skipped",
     BASE + "DOOR_PATH=/srv/door/\r\n",
     nullptr,
     {"door=/srv/door/"}},
    {"relative path", BASE + "DOOR_PATH ./rel\r\n", nullptr, {"door=./rel/"}},
    {"value right after the key",
     BASE + "DOOR_PATH/tmp\r\n",
     nullptr,
     {"door=/tmp/"}},
    {"relative value right after the key",
     BASE + "ASCII_SCORE_FILE./s.asc\r\n",
     nullptr,
     {"ascii=./s.asc"}},
    {"number after a dot",
     BASE + "BBS_VERSION .1\r\nMINIMUM_BET .5\r\n",
     nullptr,
     {"ver=171", "bet=5-10"}},
    {"number right after the key, behind a slash",
     BASE + "MAXIMUM_BET/30\r\n",
     nullptr,
     {"bet=1-30"}},
    {"backslash skipped",
     BASE + "BANK_PATH \\BANK\r\n",
     nullptr,
     {"bank=BANK/"}},
    {"empty bank path", BASE + "BANK_PATH\r\n", nullptr, {"bank=./"}},
    {"bets kept",
     BASE + "MINIMUM_BET 3\r\nMAXIMUM_BET 30\r\n",
     nullptr,
     {"bet=3-30"}},
    {"min 0", BASE + "MINIMUM_BET 0\r\n", nullptr, {"bet=1-10"}},
    {"max 500",
     BASE + "MINIMUM_BET 2\r\nMAXIMUM_BET 500\r\n",
     nullptr,
     {"bet=2-10"}},
    {"min above max",
     BASE + "MINIMUM_BET 50\r\nMAXIMUM_BET 20\r\n",
     nullptr,
     {"bet=1-10"}},
    {"minus skipped", BASE + "MINIMUM_BET -5\r\n", nullptr, {"bet=5-10"}},
    {"letters read as 0", BASE + "MINIMUM_BET many\r\n", nullptr, {"bet=1-10"}},
    {"bank orv", BASE + "BANK_TYPE orv\r\n", nullptr, {"type=1"}},
    {"bank the_bank", BASE + "BANK_TYPE the_bank\r\n", nullptr, {"type=2"}},
    {"bank word with trailing space",
     BASE + "BANK_TYPE THE_BANK \r\n",
     nullptr,
     {"type=0"}},
    {"fake off", BASE + "FAKE_PLAY off\r\n", nullptr, {"fake=0"}},
    {"fake other word", BASE + "FAKE_PLAY no\r\n", nullptr, {"fake=1"}},
    {"classic deal", BASE + "deal Classic\r\n", nullptr, {"classic=1"}},
    {"deal other word keeps the secure source",
     BASE + "DEAL CLASSIK\r\n",
     nullptr,
     {"classic=0"}},
    {"inner and trailing spaces kept",
     BASE + "ANSI_SCORE_FILE  my scores.ans \r\nASCII_SCORE_FILE\r\n",
     nullptr,
     {"ansi=my scores.ans |", "ascii=HOLDDRAW.ASC"}},
    {"comments in the first column only",
     BASE + "# MINIMUM_BET 9\r\n; MAXIMUM_BET 9\r\n  #DOOR_PATH X\r\n",
     nullptr,
     {"bet=1-10", "door=X/"}},
    {"last line without line end",
     BASE + "MINIMUM_BET 7",
     nullptr,
     {"bet=7-10"}},
    {"last line without line end, after CR LF lines",
     "DORINFO_FILE d\r\nEXITINFO_FILE e\r\nBBS_VERSION 1\r\nDOOR_PATH .",
     nullptr,
     {"door=./"}},
    {"a required key on the last line alone",
     "DOOR_PATH x\nEXITINFO_FILE e\nBBS_VERSION 1\nDORINFO_FILE d",
     nullptr,
     {"dor=d|"}},
    // Bounded before they are narrowed: 65537 and 65541 do not wrap round
    // to 1 and 5.
    {"minimum past 16 bits",
     BASE + "MINIMUM_BET 65541\r\n",
     nullptr,
     {"bet=1-10"}},
    {"maximum past 16 bits",
     BASE + "MAXIMUM_BET 65537\r\n",
     nullptr,
     {"bet=1-10"}},
    {"maximum past 16 bits alone",
     BASE + "MINIMUM_BET 2\r\nMAXIMUM_BET 65537\r\n",
     nullptr,
     {"bet=2-10"}},
    {"minimum past 32 bits",
     BASE + "MINIMUM_BET 4294967297\r\nMAXIMUM_BET 40\r\n",
     nullptr,
     {"bet=1-40"}},
    {"bounds kept at the edges",
     BASE + "MINIMUM_BET 100\r\nMAXIMUM_BET 100\r\n",
     nullptr,
     {"bet=100-100"}},
    {"maximum 101", BASE + "MAXIMUM_BET 101\r\n", nullptr, {"bet=1-10"}},
    {"no exit record",
     BASE + "EXITINFO_FILE none\r\n",
     nullptr,
     {"exit=none", "none=1"}},
    {"longest path that fits",
     BASE + "DOOR_PATH " + PATH_254 + "\r\n",
     nullptr,
     {"door=" + PATH_254 + "/"}},
    {"empty file", "", "Configuration Error, DORINFO_FILE not set", {}},
    {"binary garbage",
     std::string("\x00\xff\x01=\r\n\x7f\x80\n\x00", 10),
     "Configuration Error, DORINFO_FILE not set",
     {}},
    {"first failing check only",
     "EXITINFO_FILE e\r\nDOOR_PATH d\r\n",
     "Configuration Error, DORINFO_FILE not set",
     {}},
    {"no exit file",
     "DORINFO_FILE d\r\nBBS_VERSION 1\r\nDOOR_PATH x\r\n",
     "Configuration Error, EXITINFO_FILE not set",
     {}},
    {"version 0",
     "DORINFO_FILE d\r\nEXITINFO_FILE e\r\nBBS_VERSION 0\r\n",
     "Configuration Error, BBS_VERSION not set",
     {}},
    {"no door path",
     "DORINFO_FILE d\r\nEXITINFO_FILE e\r\nBBS_VERSION 1\r\n",
     "Configuration Error, DOOR_PATH not set",
     {}},
    {"version 3",
     BASE + "BBS_VERSION 3\r\n",
     "Configuration Error, BBS_VERSION must be 1 or 2",
     {}},
    {"door path without room for '/'",
     BASE + "DOOR_PATH " + std::string(255, 'p') + "\r\n",
     "Configuration Error, DOOR_PATH too long",
     {}},
    {"over-long drop file name",
     BASE + "DORINFO_FILE " + std::string(300, 'd') + "\r\n",
     "Configuration Error, DORINFO_FILE too long",
     {}},
    {"over-long web page path",
     BASE + "HTML_SCORE_FILE /" + std::string(300, 'h') + "\r\n",
     "Configuration Error, HTML_SCORE_FILE too long",
     {}},
    {"over-long bank path",
     BASE + "BANK_PATH /" + std::string(400, 'b') + "\r\n",
     "Configuration Error, BANK_PATH too long",
     {}},
    // One configuration for every node: the files the command line names
    // stand over the keys, and a key the command line fills may be missing.
    {"all three given on the command line",
     BASE + "MODUSER_FILE m.dat\r\n",
     nullptr,
     {"dor=/n2/door32.sys", "exit=NONE", "none=1", "mod=/n2/MODUSER.DAT"},
     {"/n2/door32.sys", "NONE", "/n2/MODUSER.DAT"}},
    {"keys given on the command line missing from the file",
     "BBS_VERSION 1\r\nDOOR_PATH /d\r\n",
     nullptr,
     {"dor=/n3/DOOR32.SYS", "exit=/n3/EXITINFO.BBS", "none=0", "mod="},
     {"/n3/DOOR32.SYS", "/n3/EXITINFO.BBS", ""}},
    {"exit record still needed with the drop file given",
     "BBS_VERSION 1\r\nDOOR_PATH /d\r\n",
     "Configuration Error, EXITINFO_FILE not set",
     {},
     {"/n3/DOOR32.SYS", "", ""}},
    {"an over-long key given over on the command line is not looked at",
     BASE + "DORINFO_FILE " + std::string(300, 'd') + "\r\n",
     nullptr,
     {"dor=/n4/DORINFO1.DEF", "exit=EXITINFO.BBS"},
     {"/n4/DORINFO1.DEF", "", ""}},
};

TEST(ReadConfiguration, Cases) {
  ScratchDir dir;
  // ScratchDir clears its path when the directory cannot be made or entered; without this stop the
  // removes and writes would hit the directory the test was started in.
  ASSERT_FALSE(dir.path().empty());
  for (const ConfigCase& c : config_cases) {
    SCOPED_TRACE(c.what);
    ChildResult r = configure(c.text, true, c.given);
    if (c.fatal != nullptr) {
      EXPECT_EQ(r.exit_code, 5);
      // The child shares the working directory, so its log is still there to read after it has
      // ended.
      EXPECT_EQ(last_log_message("HOLDDRAW.LOG"), c.fatal);
      // Shows that the reader did not return after logging the error.
      EXPECT_EQ(r.report, "");
      continue;
    }
    ASSERT_EQ(r.exit_code, 0);
    // Adds the closing '|' where it is missing, so the whole value has to match: "bbs=" is looked
    // for as "bbs=|" and passes only when the name is empty. A piece must not be empty itself,
    // since back() is read.
    for (const std::string& piece : c.expect)
      EXPECT_NE(r.report.find(piece + (piece.back() == '|' ? "" : "|")),
                std::string::npos)
          << piece << " not in " << r.report;
  }
}

// The records tool reads the same file for DOOR_PATH and the bulletins
// only: the keys it does not use are neither required nor checked.
TEST(ReadRecordsConfiguration, OnlyTheRecordsKeysCount) {
  ScratchDir dir;
  // The second case holds what read_configuration refuses, a BBS_VERSION other than 1 or 2 and a
  // bank path of 401 characters, and must pass here; the two bytes of its é come through
  // unchanged. A missing DOOR_PATH and an over-long bulletin path remain fatal.
  struct Case {
    const char* what;
    std::string text;
    const char* fatal;
    std::vector<std::string> expect;
  } cases[] = {
      {"door path alone",
       "DOOR_PATH /srv/door\n",
       nullptr,
       {"door=/srv/door/", "ansi=HOLDDRAW.ANS", "ascii=HOLDDRAW.ASC", "html="}},
      {"a node's whole file, unusable keys and all",
       "DORINFO_FILE /none\nBBS_VERSION 9\nDOOR_PATH d\nBANK_PATH /" +
           std::string(400, 'b') +
           "\nHTML_SCORE_FILE w.html\nBBS_NAME Caf\xc3\xa9 BBS\n",
       nullptr,
       {"door=d/", "html=w.html", "bbs=Caf\xc3\xa9 BBS"}},
      {"no door path",
       "DORINFO_FILE x\n",
       "Configuration Error, DOOR_PATH not set",
       {}},
      {"over-long bulletin",
       "DOOR_PATH d\nASCII_SCORE_FILE " + std::string(300, 'a') + "\n",
       "Configuration Error, ASCII_SCORE_FILE too long",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("HOLDDRAW.LOG");
    write_file("HOLDDRAW.CFG", c.text);
    ChildResult r = run_child([] {
      // The play state and the door are not reset here, so the expected pieces keep to the paths
      // and the name held in settings.
      settings_reset();
      read_records_configuration();
      bbs_test::child_report(report_settings());
    });
    if (c.fatal) {
      EXPECT_EQ(r.exit_code, 5);
      EXPECT_EQ(last_log_message("HOLDDRAW.LOG"), c.fatal);
      continue;
    }
    ASSERT_EQ(r.exit_code, 0);
    // The '|' is added without a check here, so a piece must not carry its own.
    for (const std::string& piece : c.expect)
      EXPECT_NE(r.report.find(piece + "|"), std::string::npos)
          << piece << " not in " << r.report;
  }
}

TEST(ReadConfiguration, MissingFileNamesThePath) {
  ScratchDir dir;
  // The empty text is not used: false leaves HOLDDRAW.CFG out, which gives a different error from
  // the empty file in the table.
  ChildResult r = configure("", false);
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(last_log_message("HOLDDRAW.LOG"),
            "Unable to Open/Read Configuration File HOLDDRAW.CFG (no such "
            "file)");
}

// config_add_entry fills the element it is given and hangs a new empty one behind it, which it
// returns. The list is built by passing each result to the next call, and an element whose entry
// is null marks the end.
TEST(ConfigList, ParseFillsOnlyKnownKeys) {
  ScratchDir dir;
  settings_reset();
  ConfigElement head{};
  ConfigElement* tail = config_add_entry(CFG_STRING, "NAME", &head);
  ASSERT_NE(tail, nullptr);
  ConfigElement* end = config_add_entry(CFG_NUMBER, "COUNT", tail);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->entry, nullptr);
  ASSERT_EQ(head.next, tail);

  // For a file that is not there the parser returns 1 to its caller, where read_configuration ends
  // the process.
  EXPECT_EQ(config_parse_file(&head, "absent.cfg"), 1);
  // Keys match in any case, OTHER and the line with only '=' are passed over, and the second count
  // replaces the first.
  write_file("list.cfg",
             "name Ann Smith \r\nCOUNT 42x\r\nOTHER 9\r\n  =\r\ncount 43\n");
  EXPECT_EQ(config_parse_file(&head, "list.cfg"), 0);
  // The blank before the CR belongs to the value; the line end does not.
  EXPECT_STREQ(head.entry->text, "Ann Smith ");
  EXPECT_EQ(tail->entry->number, 43);
}

}  // namespace
