// The built holddraw-records on a node's configuration: each command on the
// fixture record and the files it leaves, the bulletins rewritten by the
// door's own writer, bad command lines (exit 2, no file touched) and files
// it cannot use (exit 1 naming the file, no log).
#include <gtest/gtest.h>

#include "recordtool_fixture.h"

namespace {

using namespace recordtool_test;
using records_test::dir_files;
using records_test::file_exists;

GameData record_from(const std::string& bytes) {
  GameData d{};
  std::memcpy(&d, bytes.data(), std::min(bytes.size(), sizeof d));
  return d;
}

class ToolTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    records_test::RecordsTest::SetUp();
    std::snprintf(settings.html_score_path, sizeof settings.html_score_path,
                  "%s/scores.html", dir_.c_str());
    // A node's configuration: the drop files it names do not exist, and
    // the bets are out of range; the tool needs neither.
    write_file(config(),
               "DORINFO_FILE /nowhere/DORINFO1.DEF\n"
               "EXITINFO_FILE /nowhere/EXITINFO.BBS\n"
               "BBS_VERSION 7\n"
               "DOOR_PATH " +
                   door_dir_ +
                   "\n"
                   "ANSI_SCORE_FILE " +
                   std::string(settings.ansi_score_path) +
                   "\n"
                   "ASCII_SCORE_FILE " +
                   std::string(settings.ascii_score_path) +
                   "\n"
                   "HTML_SCORE_FILE " +
                   std::string(settings.html_score_path) +
                   "\n"
                   "MINIMUM_BET 900\n");
  }
  std::string config() const { return dir_ + "/node1.cfg"; }
  ToolRun tool(const std::vector<std::string>& words) {
    std::vector<std::string> all = {config()};
    all.insert(all.end(), words.begin(), words.end());
    return run_tool(dir_, all);
  }
  // The bulletins the door's writer makes from the file's record now.
  void expect_bulletins_match_the_file() {
    game_data = file_record();
    std::string ascii = read_file(settings.ascii_score_path);
    std::string ansi = read_file(settings.ansi_score_path);
    std::string html = read_file(settings.html_score_path);
    ASSERT_EQ(write_bulletins(), 0);
    EXPECT_EQ(ascii, read_file(settings.ascii_score_path));
    EXPECT_EQ(ansi, read_file(settings.ansi_score_path));
    // The page alike up to the time it was written.
    const std::string stamp = "<footer>";
    std::string again = read_file(settings.html_score_path);
    ASSERT_NE(html.find(stamp), std::string::npos) << html;
    ASSERT_NE(html.find("Top 5 Scores"), std::string::npos) << html;
    EXPECT_EQ(html.substr(0, html.find(stamp)),
              again.substr(0, again.find(stamp)));
  }
};

TEST_F(ToolTest, ShowPrintsEveryPlaceRecordAndTotalWithFourDigitYears) {
  write_record(fixture_record());
  ToolRun run = tool({"show"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The lines are matched with their spacing, so the column widths are tested as well. The name at
  // place 8 is held in CP437, where the second letter is the byte 0x81, and has to come out as the
  // two UTF-8 bytes C3 BC.
  for (const char* line : {
           "Best sessions of March 2026",
           "      1  Alice                           50   9:05,  2nd   Draw "
           "Poker",
           "      7  Cheat                           10  13:00,  6th   Draw "
           "Poker",
           "      8  J\xc3\xbcrgen                           5  14:00,  7th   "
           "Draw Poker",
           "Worst sessions of March 2026",
           "      4  Bob                             -5  17:00, 10th   Double "
           "Up",
           "All-time best:    Cheat, 400 minutes,  8:00, 21st January 2025, "
           "Deuces Wild",
           "All-time worst:   Eve, -90 minutes, 23:59, 31st December 2024, "
           "Wild Poker",
           "Last royal flush: Cheat, 10:15, 3rd March 2026, Wild Poker",
           "Callers' profit in March 2026: 123 minutes",
           "Callers' profit, all time: 4567 minutes",
       })
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  // The gap at place 6 stays a gap, the spill slot is never shown.
  EXPECT_EQ(run.out.find("      6  "), std::string::npos);
  // Places are counted from 1, so the spill slot, slot 10, would show as place 11.
  EXPECT_EQ(run.out.find("     11  "), std::string::npos);
  // Reading takes no lock and changes nothing.
  EXPECT_FALSE(file_exists(door_dir_ + "HOLDDRAW.LCK"));
  // A bulletin here would mean that show had also run the writer.
  EXPECT_FALSE(file_exists(settings.ascii_score_path));
}

TEST_F(ToolTest, RemoveSavesUnderTheLockAndRewritesTheBulletins) {
  write_record(fixture_record());
  ToolRun run = tool({"remove", "Cheat"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("5 removed; the profit totals stay."),
            std::string::npos)
      << run.out;
  for (const char* b : {"HOLDDRAW.ASC", "HOLDDRAW.ANS", "scores.html"})
    EXPECT_NE(run.out.find(std::string("Bulletin written: ") + dir_ + "/" + b),
              std::string::npos)
        << b;
  GameData d = file_record();
  EXPECT_EQ(read_file(data_path()).size(), sizeof(GameData));
  EXPECT_EQ(table_names(d, 1)[1], "Bob");
  EXPECT_EQ(table_names(d, 0)[0], "Eve");
  EXPECT_EQ(d.best_ever_name[0], 0);
  EXPECT_EQ(num(d.total_profit), 4567);
  EXPECT_EQ(num(d.reserved[0]), 0x5A);
  expect_bulletins_match_the_file();
  EXPECT_EQ(read_file(settings.ascii_score_path).find("      Cheat "),
            std::string::npos);
  EXPECT_NE(read_file(settings.ascii_score_path).find("      F-Cheat "),
            std::string::npos);
  for (const std::string& name : dir_files(door_dir_))
    EXPECT_TRUE(name == "HOLDDRAW.DAT" || name == "HOLDDRAW.LCK") << name;

  // The fake form next, then nothing left to take: the file stays as it is.
  run = tool({"remove", "--fake", "Cheat"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(table_names(file_record(), 1),
            (std::vector<std::string>{"Alice", "Bob", "Carol", "J\x81rgen", "",
                                      "", "", "", "", ""}));
  std::string before = read_file(data_path());
  // Nothing left to take: exit code 3, and no file is written, the
  // bulletins included (a script can tell, and the BBS's pages stay).
  for (const char* b : {"HOLDDRAW.ASC", "HOLDDRAW.ANS", "scores.html"})
    write_file(dir_ + "/" + b, "the sysop's own copy");
  run = tool({"remove", "Cheat", "--fake"});
  ASSERT_EQ(run.code, 3) << run.err;
  EXPECT_NE(run.out.find("Nothing held by F-Cheat: the record and the "
                         "bulletins are unchanged."),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("Bulletin written"), std::string::npos) << run.out;
  EXPECT_EQ(read_file(data_path()), before);
  for (const char* b : {"HOLDDRAW.ASC", "HOLDDRAW.ANS", "scores.html"})
    EXPECT_EQ(read_file(dir_ + "/" + b), "the sysop's own copy") << b;
}

TEST_F(ToolTest, ResetMonthStartsNewTablesAndKeepsTheRecords) {
  write_record(fixture_record());
  ToolRun run = tool({"reset-month"});
  ASSERT_EQ(run.code, 0) << run.err;
  GameData d = file_record();
  for (int i = 0; i < SCORE_RANKED; i++) {
    EXPECT_EQ(d.top_name[i][0], 0) << i;
    EXPECT_EQ(d.worst_name[i][0], 0) << i;
  }
  EXPECT_EQ(num(d.month_profit), 0);
  EXPECT_EQ(num(d.total_profit), 4567);
  EXPECT_EQ(field(d.best_ever_name, SCORE_NAME_SIZE), "Cheat");
  EXPECT_EQ(field(d.royal_name, SCORE_NAME_SIZE), "Cheat");
  // Now, by the real clock.
  time_t now = time(nullptr);
  struct tm local;
  gmtime_r(&now, &local);
  EXPECT_EQ(num(d.table_month), local.tm_mon);
  EXPECT_LE(std::llabs(static_cast<long long>(d.stamp_time) - now), 60);
  EXPECT_NE(run.out.find("New monthly tables started for"), std::string::npos);
  expect_bulletins_match_the_file();

  // The emptied tables are kept beside the record: the whole record as it
  // was, under the month it belonged to, and the tool says where.
  const std::string march = door_dir_ + "HOLDDRAW.DAT.2026-03";
  GameData old = fixture_record();
  EXPECT_EQ(read_file(march),
            std::string(reinterpret_cast<const char*>(&old), sizeof old));
  EXPECT_NE(
      run.out.find("The tables of March 2026 are kept in " + march + ".\n"),
      std::string::npos)
      << run.out;
  // A second reset of the same month keeps the first copy and adds one.
  old.month_profit = 77;
  write_record(old);
  run = tool({"reset-month"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(num(file_record().month_profit), 0);
  EXPECT_EQ(num(record_from(read_file(march)).month_profit), 123);
  EXPECT_EQ(num(record_from(read_file(march + ".2")).month_profit), 77);
  EXPECT_NE(run.out.find("kept in " + march + ".2."), std::string::npos)
      << run.out;
}

// Tables a node one zone ahead started at its midnight of the new year
// (23:30 on 31 December here, in UTC): they are January's of the new year,
// in the copy's name and in what the tool shows, not of the year before.
TEST_F(ToolTest, TablesStartedInAZoneAheadBelongToTheNewYear) {
  GameData d = fixture_record();
  d.stamp_time = static_cast<int32_t>(utc(2026, 12, 31, 23, 30));
  d.table_month = 0;
  write_record(d);
  ToolRun run = tool({"show"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("January 2027"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("January 2026"), std::string::npos) << run.out;
  run = tool({"reset-month"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(file_exists(door_dir_ + "HOLDDRAW.DAT.2027-01")) << run.out;
  EXPECT_NE(run.out.find("The tables of January 2027 are kept in"),
            std::string::npos)
      << run.out;
}

// With no name free for the copy, nothing is reset: the tables stay.
TEST_F(ToolTest, ResetMonthWithoutItsCopyResetsNothing) {
  const std::string march = door_dir_ + "HOLDDRAW.DAT.2026-03";
  write_file(march, "kept");
  for (int i = 2; i <= 100; i++)
    write_file(march + "." + std::to_string(i), "kept");
  write_record(fixture_record());
  std::string before = read_file(data_path());
  ToolRun run = tool({"reset-month"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("no free name for the month's copy; nothing was "
                         "reset"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(read_file(data_path()), before);
  EXPECT_FALSE(file_exists(settings.ascii_score_path));
  // A dangling link takes a name as well: the copy never goes through it.
  std::remove((march + ".57").c_str());
  ASSERT_EQ(symlink((dir_ + "/elsewhere").c_str(), (march + ".57").c_str()), 0);
  run = tool({"reset-month"});
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_FALSE(file_exists(dir_ + "/elsewhere"));
  EXPECT_EQ(read_file(data_path()), before);
}

TEST_F(ToolTest, BulletinsAreRewrittenFromTheRecord) {
  write_record(fixture_record());
  std::string before = read_file(data_path());
  ToolRun run = tool({"bulletins"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(read_file(data_path()), before);
  expect_bulletins_match_the_file();
  EXPECT_NE(read_file(settings.ansi_score_path).find("Alice"),
            std::string::npos);
  // The tool reads no drop file: its page has no BBS name unless BBS_NAME
  // gives one.
  std::string page = read_file(settings.html_score_path);
  EXPECT_EQ(page.find("class=\"bbs\""), std::string::npos) << page;
  write_file(config(), read_file(config()) + "BBS_NAME Harbour Lights\n");
  run = tool({"bulletins"});
  ASSERT_EQ(run.code, 0) << run.err;
  page = read_file(settings.html_score_path);
  EXPECT_NE(page.find("<p class=\"bbs\">Harbour Lights</p>"), std::string::npos)
      << page;
  EXPECT_NE(page.find("<title>HoldDraw scores \xe2\x80\x94 Harbour "
                      "Lights</title>"),
            std::string::npos);
}

TEST_F(ToolTest, BadCommandLinesEndWithCodeTwoTouchingNoFile) {
  struct Case {
    std::vector<std::string> words;
    const char* says;
  };
  const Case cases[] = {
      {{}, "no configuration file given"},
      {{config()}, "no command given"},
      {{config(), "list"}, "unknown command: list"},
      {{config(), "remove"}, "remove needs the player's name"},
      {{config(), "remove", ""}, "remove needs the player's name"},
      {{config(), "show", "extra"}, "too many arguments: extra"},
      {{config(), "remove", "A", "B"}, "too many arguments: B"},
      {{config(), "show", "--fake"}, "--fake belongs to remove"},
      {{config(), "show", "--all"}, "unknown option: --all"},
  };
  write_record(fixture_record());
  std::string before = read_file(data_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    ToolRun run = run_tool(dir_, c.words);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Try holddraw-records --help."), std::string::npos);
  }
  EXPECT_EQ(read_file(data_path()), before);
  EXPECT_FALSE(file_exists(settings.ascii_score_path));
  EXPECT_FALSE(file_exists(door_dir_ + "HOLDDRAW.LCK"));

  ToolRun help = run_tool(dir_, {"--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* word : {"show", "json", "remove NAME", "--fake",
                           "reset-month", "bulletins", "HTML_SCORE_FILE"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  // A name that looks like an option comes after "--".
  // (Nobody holds that name: exit code 3.)
  ToolRun dashed = tool({"remove", "--", "--Cheat"});
  EXPECT_EQ(dashed.code, 3) << dashed.err;
  EXPECT_NE(dashed.out.find("Nothing held by --Cheat"), std::string::npos)
      << dashed.out;
}

TEST_F(ToolTest, AFileThatCannotBeUsedEndsWithCodeOneNamingIt) {
  struct Case {
    const char* what;
    std::string config_text;  // empty: the node's configuration
    std::string record;       // the data file's bytes
    std::vector<std::string> words;
    std::string says;
  };
  GameData fixture = fixture_record();
  GameData mangled = fixture;
  mangled.version = 2;
  std::string good(reinterpret_cast<const char*>(&fixture), sizeof fixture);
  std::string bad(reinterpret_cast<const char*>(&mangled), sizeof mangled);
  const Case cases[] = {
      {"no configuration",
       "",
       good,
       {dir_ + "/absent.cfg", "show"},
       "Unable to Open/Read Configuration File " + dir_ +
           "/absent.cfg (no such file)"},
      {"no DOOR_PATH",
       "DORINFO_FILE x\nBBS_VERSION 1\n",
       good,
       {"show"},
       dir_ + "/other.cfg: Configuration Error, DOOR_PATH not set"},
      {"mangled record, show",
       "",
       bad,
       {"show"},
       data_path() + ": Mangled/Incompatible HOLDDRAW.DAT file"},
      {"mangled record, remove",
       "",
       bad,
       {"remove", "Cheat"},
       data_path() + ": Mangled/Incompatible HOLDDRAW.DAT file"},
      // A record of another size than its own is refused whole, by the
      // reading commands and by the changing ones, and left as it is.
      {"14-byte record, show",
       "",
       good.substr(0, 14),
       {"show"},
       "Mangled/Incompatible HOLDDRAW.DAT file (" + data_path() +
           ": 14 bytes, not the record's 2488)"},
      {"14-byte record, bulletins",
       "",
       good.substr(0, 14),
       {"bulletins"},
       "Mangled/Incompatible HOLDDRAW.DAT file (" + data_path() +
           ": 14 bytes, not the record's 2488)"},
      {"3058-byte record, reset-month",
       "",
       good + std::string(570, 'z'),
       {"reset-month"},
       "Mangled/Incompatible HOLDDRAW.DAT file (" + data_path() +
           ": longer than the record's 2488 bytes)"},
      {"3058-byte record, remove",
       "",
       good + std::string(570, 'z'),
       {"remove", "Cheat"},
       "Mangled/Incompatible HOLDDRAW.DAT file (" + data_path() +
           ": longer than the record's 2488 bytes)"},
      {"no door directory, show",
       "DOOR_PATH " + dir_ + "/gone\n",
       good,
       {"show"},
       "Can't Open HOLDDRAW.DAT file (" + dir_ +
           "/gone/HOLDDRAW.DAT: the door directory does not exist)"},
      {"no door directory, remove",
       "DOOR_PATH " + dir_ + "/gone\n",
       good,
       {"remove", "Cheat"},
       "Can't Open " + dir_ + "/gone/HOLDDRAW.LCK: no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(data_path(), c.record);
    std::vector<std::string> words = c.words;
    if (!c.config_text.empty()) {
      write_file(dir_ + "/other.cfg", c.config_text);
      words.insert(words.begin(), dir_ + "/other.cfg");
    } else if (words[0][0] != '/') {
      words.insert(words.begin(), config());
    }
    ToolRun run = run_tool(dir_, words);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "holddraw-records: " + c.says + "\n");
    EXPECT_EQ(read_file(data_path()), c.record);
    EXPECT_FALSE(file_exists(dir_ + "/HOLDDRAW.LOG"));
    EXPECT_FALSE(file_exists(settings.ascii_score_path));
  }

  // A bulletin it cannot write: the change is saved, the others written,
  // and the one that failed named.
  write_file(data_path(), good);
  write_file(config(), "DOOR_PATH " + door_dir_ + "\nANSI_SCORE_FILE " + dir_ +
                           "/missing/HOLDDRAW.ANS\nASCII_SCORE_FILE " +
                           std::string(settings.ascii_score_path) + "\n");
  ToolRun run = tool({"remove", "Cheat"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "holddraw-records: " + dir_ +
                         "/missing/HOLDDRAW.ANS: the bulletin could not be "
                         "written (no such file)\n");
  EXPECT_EQ(file_record().best_ever_name[0], 0);
  EXPECT_TRUE(file_exists(settings.ascii_score_path));
  EXPECT_FALSE(file_exists(settings.html_score_path));
}

TEST_F(ToolTest, NoRecordYetReadsAsEmptyTablesWithAWord) {
  ToolRun run = tool({"show"});
  // A missing record isn't a failure: the code is 0 and the notice goes to the error stream, apart
  // from the tables. Reading must not create the file either.
  ASSERT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "holddraw-records: " + data_path() +
                         ": no record yet; the tables are empty\n");
  EXPECT_NE(run.out.find("(no places)"), std::string::npos);
  EXPECT_FALSE(file_exists(data_path()));
}

}  // namespace
