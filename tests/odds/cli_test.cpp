// The odds analyzer's command line, through odds_main and through the
// built holddraw-odds program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>

#include "bbs/bbs.h"
#include "fixture.h"

namespace {

// Checks the analyzer's command line on two routes: most tests call run_odds and look at exit
// code, stdout and stderr apart, while one starts the built program through a shell, where both
// streams arrive as one text. Expected reports are compared by whole lines, by fragments or by the
// number of lines with a given start. Tests that need pay-table files write them to a scratch
// directory and remove them at the end.
int count_lines_starting(const std::string& text, const std::string& start) {
  int n = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, start.size(), start) == 0) ++n;
    at = end + 1;
  }
  return n;
}

// The analyzer program beside the door's program in the build.
std::string odds_binary() {
  // Only the last path component is replaced: build/holddraw gives build/holddraw-odds. Without a
  // slash, rfind gives npos, npos + 1 wraps to 0, and the bare name is left for the shell to look
  // up.
  std::string door = HOLDDRAW_BINARY;
  return door.substr(0, door.rfind('/') + 1) + "holddraw-odds";
}

// Runs the program with the arguments; returns its exit status and output.
int run_binary(const std::vector<std::string>& args, std::string* out) {
  std::string command = odds_binary();
  // The quotes keep a hand such as "AH KH QH JH TH" one argument; an argument must not itself
  // contain a single quote.
  for (const std::string& a : args) command += " '" + a + "'";
  command += " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, p)) > 0)
    out->append(buffer, got);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(OddsCli, HelpDescribesOptionsAndThePayTableFile) {
  MainRun run = run_odds({"--help"});
  EXPECT_EQ(run.code, 0);
  for (const char* word : {"--game", "--paytable", "--hand", "--simulate",
                           "--threads", "ROYAL_FLUSH_WITH_WILD", "game draw"})
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
  EXPECT_TRUE(run.err.empty());
}

TEST(OddsCli, RefusesBadCommandLines) {
  struct Case {
    std::vector<std::string> words;
    int code;
    const char* says;
  };
  std::string dir = scratch_dir();
  ASSERT_FALSE(dir.empty());
  std::string wild_table = dir + "/wild.txt";
  write_text(wild_table, "game wild\nROYAL_FLUSH 500\n");
  std::string no_game = dir + "/nogame.txt";
  write_text(no_game, "ROYAL_FLUSH 500\n");
  const Case cases[] = {
      {{"--frobnicate"}, 2, "unknown option"},
      {{"--game", "poker"}, 2, "--game needs"},
      {{"--game"}, 2, "--game needs"},
      {{"--threads", "0"}, 2, "--threads needs"},
      {{"--threads", "many"}, 2, "--threads needs"},
      {{"--simulate", "-5"}, 2, "--simulate needs"},
      {{"--seed", "70000"}, 2, "--seed needs"},
      {{"--hand"}, 2, "--hand needs"},
      {{"--hand", "AH KH QH JH"}, 2, "five cards are needed, 4 given"},
      {{"--hand", "AH", "KH", "QH", "JH", "AH"}, 2, "AH is given twice"},
      {{"--hand", "AH KH QH JH 1H"}, 2, "\"1H\" is not a card"},
      {{"--hand", "AH KH QH JH JK"}, 2, "has no joker"},
      {{"--hand", "AH KH QH JH TH", "--simulate", "5"}, 2, "do not go"},
      {{"--paytable", dir + "/none.txt"}, 1, "none.txt cannot be opened"},
      {{"--config", dir + "/none.cfg", "--paytable", wild_table},
       2,
       "do not go together"},
      {{"--config"}, 2, "--config needs a file"},
      {{"--paytable", wild_table, "--game", "draw"}, 2, "differs"},
      {{"--paytable", no_game}, 2, "names no game"},
  };
  for (const Case& c : cases) {
    MainRun run = run_odds(c.words);
    EXPECT_EQ(run.code, c.code) << c.words[0];
    EXPECT_NE(run.err.find(c.says), std::string::npos)
        << c.words[0] << " said: " << run.err;
    EXPECT_TRUE(run.out.empty()) << c.words[0];
  }
  std::remove(wild_table.c_str());
  std::remove(no_game.c_str());
  rmdir(dir.c_str());
}

TEST(OddsCli, HandListsAll32HoldsBestFirst) {
  struct Case {
    std::vector<std::string> words;
    const char* title;
    const char* best;  // the first hold line
  };
  // In the first case the ten of hearts counts as the royal, which leaves 8 of the 9 unseen hearts
  // for flushes: 250 + 40 + 12 + 12 = 314, and 314 / 47 = 6.680851. In the second, drawing one
  // card to the four deuces also averages 200, so the expected line fixes the order of a tie too:
  // standing comes first.
  const Case cases[] = {
      // Four to the royal: 1 x 250, 8 flushes x 5, 3 straights x 4 and
      // 12 high pairs, over 47 draws.
      {{"--hand", "AH KH QH JH 9C"},
       "Draw Poker: AH KH QH JH 9C (dealt: Nothing)",
       "  AH KH QH JH --   6.680851       47           314/47"},
      // Four deuces stand: holding all five pays 200 for sure.
      {{"--game", "deuces", "--hand", "2h", "2d", "2s", "2c", "7d"},
       "Deuces Wild: 2H 2D 2S 2C 7D (dealt: Four Deuces)",
       "  2H 2D 2S 2C 7D   200.000000     1            200"},
      // Joker, four kings: five of a kind pays 100 for sure.
      {{"--game", "wild", "--hand", "JK KS KD KC KH"},
       "Wild Poker: JK KS KD KC KH (dealt: Five of a Kind)",
       "  JK KS KD KC KH   100.000000     1            100"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.words;
    words.push_back("--threads");
    words.push_back(std::to_string(test_threads()));
    MainRun run = run_odds(words);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.title);
    // Skips the title and the line after it; the best hold is the third line.
    size_t second = run.out.find('\n', run.out.find('\n') + 1) + 1;
    EXPECT_EQ(run.out.substr(second, run.out.find('\n', second) - second),
              c.best)
        << run.out;
    // 32 holds and one more indented line; the title is not indented.
    EXPECT_EQ(count_lines_starting(run.out, "  "), 33) << run.out;
  }
}

TEST(OddsCli, BuiltProgramReportsHandsAndExitCodes) {
  std::string out;
  ASSERT_EQ(run_binary({"--help"}, &out), 0) << out;
  EXPECT_NE(out.find("Usage: holddraw-odds"), std::string::npos);
  out.clear();
  EXPECT_EQ(run_binary({"--game", "nine"}, &out), 2);
  out.clear();
  ASSERT_EQ(run_binary({"--game", "draw", "--hand", "TS JS QS KS AS"}, &out),
            0);
  EXPECT_NE(out.find("(dealt: Royal Flush)"), std::string::npos) << out;
  EXPECT_NE(out.find("  TS JS QS KS AS   250.000000"), std::string::npos)
      << out;
}

TEST(OddsCli, DoubleUpAfterDrawPokerPrintsAsOnItsOwn) {
  // After Draw Poker, Double Up takes over its tables, result and best
  // holds; what it prints (its simulation too) must be what it prints
  // alone.
  const std::string threads = std::to_string(test_threads());
  MainRun all = run_odds(
      {"--threads", threads, "--simulate", "300", "--seed", "3", "--timing"});
  MainRun alone = run_odds({"--game", "double", "--threads", threads,
                            "--simulate", "300", "--seed", "3"});
  ASSERT_EQ(all.code, 0) << all.err;
  ASSERT_EQ(alone.code, 0) << alone.err;
  size_t from = all.out.find("Double Up, ");
  ASSERT_NE(from, std::string::npos) << all.out;
  // The comparison covers exactly the length of the lone run's output, which must therefore begin
  // with "Double Up, ". Both runs need the same seed and simulation count to match.
  EXPECT_EQ(all.out.substr(from, alone.out.size()), alone.out);
  EXPECT_NE(alone.out.find("every win staked once: "), std::string::npos)
      << alone.out;
  // --timing: a line a game style and the whole run, all on stderr.
  EXPECT_EQ(count_lines_starting(all.err, "holddraw-odds: "), 5) << all.err;
  EXPECT_NE(all.err.find("Double Up analysed in "), std::string::npos);
  EXPECT_NE(all.err.find("holddraw-odds: 4 game styles in "), std::string::npos)
      << all.err;
  EXPECT_TRUE(alone.err.empty()) << alone.err;
}

namespace {

// The text from the analysis of the game named on to the end, without its
// title line (which names where the table came from).
std::string analysis_after_title(const std::string& out, const char* game) {
  size_t at = out.find(std::string(game) + ", ");
  if (at == std::string::npos) return "";
  return out.substr(out.find('\n', at));
}

}  // namespace

TEST(OddsCli, ConfigAnalysesTheTablesTheDoorPlaysBy) {
  std::string dir = scratch_dir();
  ASSERT_FALSE(dir.empty());
  const std::string threads = std::to_string(test_threads());
  std::string draw = dir + "/draw.txt";
  write_text(draw,
             "game draw\nROYAL_FLUSH 800\nSTRAIGHT_FLUSH 50\nFOUR_OF_A_KIND "
             "25\nFULL_HOUSE 9\nFLUSH 6\nSTRAIGHT 4\nTHREE_OF_A_KIND 3\n"
             "TWO_PAIR 2\nJACKS_OR_BETTER 1\n");
  std::string config = dir + "/HOLDDRAW.CFG";
  write_text(config, "DOOR_PATH " + dir + "\nMAXIMUM_BET 25\nPAY_TABLE_DRAW " +
                         draw + "\n");

  // The configured file analyses as --paytable analyses it, and the
  // summary says which table each game plays by.
  MainRun by_config =
      run_odds({"--config", config, "--game", "draw", "--threads", threads});
  settings_reset();  // the built-in tables again for the tests that follow
  MainRun by_file =
      run_odds({"--paytable", draw, "--game", "draw", "--threads", threads});
  ASSERT_EQ(by_config.code, 0) << by_config.err;
  ASSERT_EQ(by_file.code, 0) << by_file.err;
  EXPECT_NE(by_config.out.find("  Draw Poker   " + draw + " (PAY_TABLE_DRAW)"),
            std::string::npos)
      << by_config.out;
  EXPECT_NE(by_config.out.find("  Deuces Wild  the door's built-in table (no "
                               "PAY_TABLE_DEUCES)"),
            std::string::npos);
  EXPECT_NE(by_config.out.find("Draw Poker, pay table " + draw +
                               " (PAY_TABLE_DRAW) (52 cards)"),
            std::string::npos);
  EXPECT_NE(by_config.out.find("= 99.5439 %"), std::string::npos);
  EXPECT_FALSE(analysis_after_title(by_file.out, "Draw Poker").empty());
  EXPECT_EQ(analysis_after_title(by_config.out, "Draw Poker"),
            analysis_after_title(by_file.out, "Draw Poker"));
  EXPECT_EQ(by_config.out.find("more than 100 %"), std::string::npos);

  // With no key set, every game is the built-in analysis.
  std::string plain = dir + "/plain.cfg";
  write_text(plain, "DOOR_PATH " + dir + "\n");
  MainRun none = run_odds({"--config", plain, "--threads", threads});
  settings_reset();
  MainRun built_in = run_odds({"--threads", threads});
  ASSERT_EQ(none.code, 0) << none.err;
  ASSERT_EQ(built_in.code, 0);
  size_t first = none.out.find("Draw Poker, ");
  ASSERT_NE(first, std::string::npos) << none.out;
  EXPECT_EQ(none.out.substr(first), built_in.out);
  EXPECT_EQ(count_lines_starting(none.out, "  Return under optimal play"), 4);

  // A table that gives the callers more than they wager is said to.
  std::string rich = dir + "/rich.txt";
  write_text(rich,
             "game deuces\nROYAL_FLUSH 250\nFOUR_DEUCES 1000\n"
             "THREE_OF_A_KIND 5\nSTRAIGHT 3\nFLUSH 3\n");
  write_text(plain, "PAY_TABLE_DEUCES " + rich + "\n");
  MainRun generous =
      run_odds({"--config", plain, "--game", "deuces", "--threads", threads});
  settings_reset();
  ASSERT_EQ(generous.code, 0) << generous.err;
  EXPECT_NE(generous.out.find("This table returns more than 100 %"),
            std::string::npos)
      << generous.out;
  EXPECT_NE(generous.out.find("(the caller gains)"), std::string::npos);

  // A table the door refuses is refused here with the same words.
  std::string bad = dir + "/bad.txt";
  write_text(bad, "game draw\nFLUSH 5\nFOUR_DEUCES 100\n");
  write_text(plain, "PAY_TABLE_DRAW " + bad + "\n");
  std::string out;
  EXPECT_EQ(run_binary({"--config", plain}, &out), 1);
  EXPECT_EQ(out, "holddraw-odds: " + plain +
                     ": Configuration Error, PAY_TABLE_DRAW " + bad +
                     " line 3: FOUR_DEUCES is never made in Draw Poker\n");
  out.clear();
  EXPECT_EQ(run_binary({"--config", dir + "/none.cfg"}, &out), 1);
  EXPECT_NE(out.find("Unable to Open/Read Configuration File"),
            std::string::npos)
      << out;
  for (const std::string& f : {draw, config, plain, rich, bad})
    std::remove(f.c_str());
  rmdir(dir.c_str());
}

// A file analysed with --paytable that the door would refuse under a
// pay-table key is analysed, with a note saying why the door would not
// take it.
TEST(OddsCli, PaytableNotesWhatTheDoorWouldRefuse) {
  std::string dir = scratch_dir();
  ASSERT_FALSE(dir.empty());
  std::string table = dir + "/t.txt";
  write_text(table,
             "game draw\nROYAL_FLUSH 800\n# no such hand\n"
             "FIVE_OF_A_KIND 100\n");
  MainRun run = run_odds({"--paytable", table});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("Draw Poker, pay table " + table), std::string::npos);
  EXPECT_EQ(run.err, "holddraw-odds: note: the door would refuse " + table +
                         " for Draw Poker: line 4: FIVE_OF_A_KIND is never "
                         "made in Draw Poker\n");
  write_text(table, "game draw\nROYAL_FLUSH 800\n");
  run = run_odds({"--paytable", table});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  std::remove(table.c_str());
  rmdir(dir.c_str());
}
