// The built door from the BBS's side: its command line, start-up with and
// without ANSI, the main menu's screen and the quit question, and the exit
// record written when the caller leaves.
#include <dirent.h>
#include <gtest/gtest.h>

#include "e2e/door_run.h"

namespace {

using e2e::DoorFiles;
using e2e::DoorRun;
using e2e::MENU_PROMPT;

// Most tests here follow one path: a DoorRun fixed at START gets its BBS files from write_files,
// the door is started, and the test waits for a known text before it reads the modelled screen or
// sends keys. The order matters, since files must exist before start and the screen is only worth
// reading once the awaited text has come. Exit codes tell the endings apart: 1 after a caller
// leaves, 5 when start-up fails, 2 for a bad option. The log and exit record are read after
// wait_exit, when the door has finished writing.
const int64_t START = e2e::utc_time(2026, 3, 10, 12, 0, 0);

// Joins two bytes, low byte first, into a signed 16-bit value: 2D 00 gives 45. The uint8_t casts
// keep a byte of 80 hex or more from being sign-extended into the high half. The index is not
// checked, so the caller must first make sure the record is long enough.
int16_t word_at(const std::string& rec, int at) {
  return static_cast<int16_t>(static_cast<uint8_t>(rec[at]) |
                              (static_cast<uint8_t>(rec[at + 1]) << 8));
}

// A directory that cannot be opened gives the same empty list as an empty one. readdir promises no
// order, so sort the result before comparing it with more than one name.
std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  return names;
}

TEST(Startup, HelpVersionAndBadOptionsEndBeforeAnyFileIsTouched) {
  struct Case {
    const char* arg;
    int code;
    const char* out_text;  // expected in standard output or error
  } cases[] = {
      {"--help", 0, "--listen"},
      {"--version", 0, "holddraw 1.0"},
      {"--no-such-option", 2, "--help"},
  };
  for (const Case& c : cases) {
    // write_files is left out on purpose: the directory starts without door files, so whatever
    // else turns up in it was made by the door.
    DoorRun run(START);
    ASSERT_TRUE(run.start({c.arg}));
    EXPECT_EQ(run.wait_exit(), c.code) << c.arg;
    // Both streams are joined because the case table does not say which one carries the text.
    std::string said = run.output() + run.stderr_text();
    EXPECT_NE(said.find(c.out_text), std::string::npos)
        << c.arg << ": " << said;
    // Only the test's own capture of standard error is in the directory.
    EXPECT_EQ(files_in(run.dir()), std::vector<std::string>{"stderr.txt"})
        << c.arg;
  }
}

TEST(Startup, MissingDropFileIsFatalBeforeAnyScreen) {
  DoorRun run(START);
  run.write_files(DoorFiles{});
  // The rest of the set stays in place, so the missing drop file is the one cause of the failure.
  // The assertion also proves that the file was there to remove.
  ASSERT_EQ(unlink(run.path("DORINFO1.DEF").c_str()), 0);
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
  EXPECT_EQ(run.wait_exit(), 5);
  EXPECT_NE(run.read_file("HOLDDRAW.LOG")
                .find("Can't Open DORINFO file DORINFO1.DEF."),
            std::string::npos);
  EXPECT_EQ(run.output().find(MENU_PROMPT), std::string::npos);
  // The line is dated with the four-digit year of the door's clock.
  time_t t = static_cast<time_t>(START);
  struct tm when;
  // UTC matches how START was built. For START the stamp is "12:00:00 10-03-2026" and four spaces;
  // tm_mon counts from 0 and tm_year from 1900, hence the additions.
  gmtime_r(&t, &when);
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d %02d-%02d-%04d    ",
                when.tm_hour, when.tm_min, when.tm_sec, when.tm_mday,
                when.tm_mon + 1, when.tm_year + 1900);
  // rfind with position 0 can match only at the very start, so this is a starts-with test on the
  // first log line.
  EXPECT_EQ(run.read_file("HOLDDRAW.LOG").rfind(stamp, 0), 0u)
      << run.read_file("HOLDDRAW.LOG");
}

TEST(Startup, AnsiCallerSeesTheMainMenu) {
  DoorRun run(START);
  run.write_files(DoorFiles{});
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
  ASSERT_TRUE(run.wait_output(MENU_PROMPT, 0))
      << run.screen().dump() << run.stderr_text();
  const e2e::Screen& s = run.screen();

  std::string title = "HoldDraw Project -=- HoldDraw V1.0";
  // Columns count from 1. The title has 34 characters, so it starts at 1 + 46 / 2 = 24.
  EXPECT_EQ(s.find(2, title), 1 + (80 - static_cast<int>(title.size())) / 2)
      << s.dump();
  EXPECT_EQ(s.fg(s.find(2, title), 2), 2);  // green
  struct Row {
    int row;
    const char* text;
  } rows[] = {
      {5, "              P : Play A Session"},
      {6, "              O : About HoldDraw"},
      {7, "              I : Instructions"},
      {8, "              S : Top Scores"},
      {9, "              T : Game Statistics"},
      {10, "              M : Card Mode = Normal"},
      {11, "              F : Fake Mode = OFF"},
      {12, "              Q : Quit HoldDraw"},
      {14,
       "          Choose Game Type To Play                View Odds For Game "
       "Type"},
  };
  // Only the leading part is compared, because the card back shares some of these rows to the
  // right of the options.
  for (const Row& r : rows)
    EXPECT_EQ(s.trimmed(r.row).substr(0, std::strlen(r.text)), r.text) << r.row;
  EXPECT_EQ(s.fg(15, 5), 3);  // P in yellow
  EXPECT_EQ(s.fg(15, 6), 4);  // O in blue
  EXPECT_EQ(s.fg(16, 6), 6);  // the separator in cyan

  const char* games[] = {"Draw Poker", "Double Up", "Wild Poker",
                         "Deuces Wild"};
  // Rows 16 to 19 pair a digit that picks the game with a letter that opens its odds. Only the
  // first row is yellow, as Draw Poker is the type selected at start.
  for (int i = 0; i < 4; i++) {
    std::string left =
        std::string(1, static_cast<char>('1' + i)) + " : " + games[i];
    std::string right =
        std::string(1, static_cast<char>('A' + i)) + " : " + games[i];
    EXPECT_EQ(s.find(16 + i, left), 15) << s.dump();
    EXPECT_EQ(s.find(16 + i, right), 54) << s.dump();
    EXPECT_EQ(s.fg(15, 16 + i), i == 0 ? 3 : 2) << "game row " << i;
  }
  EXPECT_EQ(s.cell_text(56, 5), "╔");  // the card back beside the options
  // This prompt is centred in a 40-column field that begins at column 20: 20 + 14 / 2 = 27.
  EXPECT_EQ(s.find(22, MENU_PROMPT), 20 + (40 - 26) / 2);
  EXPECT_EQ(s.fg(s.find(22, MENU_PROMPT), 22), 1);  // red
}

TEST(Startup, QuitQuestionTakesEnterAsNoAndWritesTheExitRecordOnYes) {
  DoorRun run(START);
  DoorFiles files;
  files.minutes = 45;
  run.write_files(files);
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
  ASSERT_TRUE(run.wait_output(MENU_PROMPT, 0)) << run.stderr_text();

  ASSERT_TRUE(run.send_wait("q", "Really Quit HoldDraw [y/N] : "));
  // The question is 29 characters long with its trailing space; 51 / 2 rounds down to 25, giving
  // column 26.
  EXPECT_EQ(run.screen().find(22, "Really Quit"), 1 + (80 - 29) / 2);
  // x is no answer: nothing happens, so Enter (no) answers with just the
  // menu, as 1 redraws it at the menu.
  run.send("x");
  std::string refused = run.answer("\r", MENU_PROMPT);
  // Without this check, two empty answers would compare as equal below and prove nothing.
  ASSERT_NE(refused, "");
  EXPECT_EQ(refused, run.answer("1", MENU_PROMPT));
  ASSERT_TRUE(run.send_wait("Q", "Really Quit"));
  ASSERT_TRUE(run.send_wait("n", MENU_PROMPT));
  ASSERT_TRUE(run.send_wait("Q", "Really Quit"));
  run.send("y");
  EXPECT_EQ(run.wait_exit(), 1);

  std::string rec = run.read_file("EXITINFO.BBS");
  // This must stay an ASSERT ahead of word_at, which indexes the record unchecked.
  ASSERT_EQ(rec.size(), static_cast<size_t>(e2e::EXIT_V1_SIZE));
  // No hand was played, so the 45 minutes of the drop file come back unchanged.
  EXPECT_EQ(word_at(rec, e2e::EXIT_V1_LEFT), 45);
  EXPECT_EQ(word_at(rec, e2e::EXIT_V1_USED), 0);
  // The field is a length byte of 5 followed by five characters of clock text, six bytes in all.
  EXPECT_EQ(rec.substr(e2e::EXIT_V1_STAMP, 6),
            std::string("\x05") + run.clock_text(0));
  EXPECT_EQ(rec[e2e::EXIT_V1_CHAT], 1);  // no chat: left as the BBS wrote it
}

TEST(Startup, CallerWithoutAnsiIsAskedAndNLeaves) {
  DoorRun run(START);
  DoorFiles files;
  files.ansi = 0;
  run.write_files(files);
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
  ASSERT_TRUE(run.wait_output("Would you like to use them anyway [Y/n]", 0))
      << run.stderr_text();
  EXPECT_NE(
      run.output().find(
          "\n\r\n\r\n\rHoldDraw V1.0 Requires ANSI colour capabilities\n\r"),
      std::string::npos);
  EXPECT_EQ(run.output().find('\x1b'),
            std::string::npos);  // no escape sequence at all
  // x is no answer: all that comes after it and N is the farewell.
  run.send("x");
  EXPECT_EQ(run.answer("n", "Returning you to the BBS..."),
            "\n\r\n\rReturning you to the BBS...");
  EXPECT_EQ(run.wait_exit(), 1);
  // Declining colour still writes the exit record, though the menu was never reached.
  EXPECT_EQ(run.read_file("EXITINFO.BBS").substr(e2e::EXIT_V1_STAMP, 6),
            std::string("\x05") + run.clock_text(0));
}

TEST(Startup, CallerWithoutAnsiTakingEnterGetsAFormFeedThenColour) {
  // Enter takes the capitalised default of [Y/n], so it must act just like y; each answer gets a
  // door of its own.
  for (const char* answer : {"\r", "y"}) {
    DoorRun run(START);
    DoorFiles files;
    files.ansi = 0;
    run.write_files(files);
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
    ASSERT_TRUE(run.wait_output("[Y/n]", 0));
    // Taken before the answer is sent, so that index 0 below is the first byte the door sends in
    // reply.
    size_t mark = run.mark();
    ASSERT_TRUE(run.send_wait(answer, MENU_PROMPT));
    std::string after = run.output().substr(mark);
    EXPECT_EQ(after[0], '\x0c') << "cleared with a form feed first";
    EXPECT_NE(after.find("\x1b["), std::string::npos) << "then in colour";
    // The yellow P in its usual cell shows that the menu is laid out and coloured as for a caller
    // with ANSI.
    EXPECT_EQ(run.screen().fg(15, 5), 3);
  }
}

}  // namespace
