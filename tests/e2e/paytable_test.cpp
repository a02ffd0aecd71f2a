// The house's pay tables through the built door: a configured table for
// each game style pays the hand the deck deals (the cards replayed here,
// ranked by the reference rules and paid by the table this test wrote),
// the odds screen shows its multipliers, and every bad table ends the run
// at start-up with its key, file and line before any screen.
#include <gtest/gtest.h>

#include <cstring>

#include "e2e/deal.h"
#include "e2e/door_run.h"

namespace {

using e2e::DeckModel;
using e2e::DoorFiles;
using e2e::DoorRun;
using e2e::strip;

const int64_t BASE = e2e::utc_time(2026, 5, 4, 18, 30, 0);

// A table for each game style that differs from the built-in one, as a
// sysop would write it, and the same multipliers as this test reads them
// (columns in HandRank order).
struct HouseTable {
  const char* key;
  const char* file_text;
  int pays[13];
};
const HouseTable HOUSE[4] = {
    {"PAY_TABLE_DRAW",
     "# Draw Poker, full pay\ngame draw\nROYAL_FLUSH 800\nSTRAIGHT_FLUSH 60\n"
     "FOUR_OF_A_KIND 30\nFULL_HOUSE 9\nFLUSH 7\nSTRAIGHT 5\n"
     "THREE_OF_A_KIND 3\nTWO_PAIR 2\nJACKS_OR_BETTER 1\n",
     {0, 1, 2, 3, 5, 7, 9, 30, 60, 0, 0, 0, 800}},
    {"PAY_TABLE_DOUBLE",
     "ROYAL_FLUSH 400\nstraight_flush 40\nFOUR_OF_A_KIND 20\nFULL_HOUSE 8\n"
     "FLUSH 6\nSTRAIGHT 4\nTHREE_OF_A_KIND 2\nTWO_PAIR 1\n",
     {0, 0, 1, 2, 4, 6, 8, 20, 40, 0, 0, 0, 400}},
    {"PAY_TABLE_WILD",
     "game wild\nROYAL_FLUSH 1000\nFIVE_OF_A_KIND 200\nSTRAIGHT_FLUSH 75\n"
     "FOUR_OF_A_KIND 20\nFULL_HOUSE 7\nFLUSH 6\nSTRAIGHT 4\n"
     "THREE_OF_A_KIND 2\nTWO_PAIR 1\n",
     {0, 0, 1, 2, 4, 6, 7, 20, 75, 200, 0, 0, 1000}},
    {"PAY_TABLE_DEUCES",
     "game deuces\nROYAL_FLUSH 800\nFOUR_DEUCES 250\n"
     "ROYAL_FLUSH_WITH_WILD 30\nFIVE_OF_A_KIND 16\nSTRAIGHT_FLUSH 12\n"
     "FOUR_OF_A_KIND 5\nFULL_HOUSE 4\nFLUSH 3\nSTRAIGHT 2\n"
     "THREE_OF_A_KIND 1\n",
     {0, 0, 0, 1, 2, 3, 4, 5, 12, 16, 30, 250, 800}},
};

DoorFiles house_files() {
  DoorFiles files;
  files.min_bet = 2;
  for (const HouseTable& t : HOUSE)
    files.extra_config += std::string(t.key) + " house-" + t.key + ".txt\n";
  return files;
}
void write_house_tables(const DoorRun& run) {
  for (const HouseTable& t : HOUSE)
    run.write_file(std::string("house-") + t.key + ".txt", t.file_text);
}

int minutes_shown(const e2e::Screen& s) {
  return std::atoi(strip(s.span(3, 38, 46)).c_str());
}

// A seed and hold whose hand ends in a category the house table pays
// otherwise than the built-in one, so that only the configured table gives
// the winnings the door must show.
struct Choice {
  uint16_t seed;
  unsigned held;
};
Choice find_house_hand(uint16_t game) {
  for (int seed = 0; seed < 65536; seed++) {
    DeckModel m(static_cast<uint16_t>(seed), game);
    m.play(0);
    for (unsigned held = 0; held < 32; held++) {
      uint8_t rank = m.replay(held).final_rank;
      if (HOUSE[game].pays[rank] > 0 &&
          HOUSE[game].pays[rank] != e2e::pays(game, rank))
        return {static_cast<uint16_t>(seed), held};
    }
  }
  ADD_FAILURE() << "no seed for game " << game;
  return {0, 0};
}

TEST(HousePayTables, EachGameStyleIsPaidAndShownByItsConfiguredTable) {
  for (uint16_t game = 0; game < 4; game++) {
    SCOPED_TRACE(game_type_names[game]);
    Choice c = find_house_hand(game);
    DoorRun run(e2e::time_for_seed(BASE, c.seed));
    run.write_files(house_files());
    write_house_tables(run);
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}) &&
                run.wait_output(e2e::MENU_PROMPT, 0))
        << run.stderr_text() << run.read_file("HOLDDRAW.LOG");
    ASSERT_TRUE(run.send_wait(std::string(1, static_cast<char>('1' + game)),
                              e2e::MENU_PROMPT));
    ASSERT_TRUE(run.send_wait("p", e2e::SESSION_PROMPT));

    DeckModel model(c.seed, game);
    e2e::PlayedHand h = model.play(c.held);
    const int wager = 2;
    int win = HOUSE[game].pays[h.final_rank] * wager;
    ASSERT_TRUE(run.send_wait("p", e2e::HOLD_PROMPT));
    EXPECT_EQ(e2e::screen_hand(run.screen()), e2e::hand_text(h.dealt));
    for (char k : e2e::hold_keys(c.held))
      ASSERT_TRUE(run.send_wait(std::string(1, k), e2e::HOLD_PROMPT));
    bool asked = game == GAME_DOUBLE_UP;
    ASSERT_TRUE(
        run.send_wait("d", asked ? e2e::DOUBLE_QUESTION : e2e::SESSION_PROMPT))
        << run.screen().dump();
    EXPECT_EQ(e2e::screen_hand(run.screen()), e2e::hand_text(h.final));
    EXPECT_EQ(strip(run.screen().trimmed(17)), hand_names[h.final_rank]);
    if (asked) {
      ASSERT_TRUE(run.send_wait("n", e2e::SESSION_PROMPT));
    }
    EXPECT_EQ(strip(run.screen().trimmed(19)),
              "Player's Winnings, " + std::to_string(win));
    EXPECT_EQ(minutes_shown(run.screen()), 60 - wager + win);

    // The odds screen: the house's multipliers for wagers of 1 to 5.
    ASSERT_TRUE(run.send_wait("o", "Press Any Key To Continue."));
    std::vector<std::string> want;
    for (int r = HAND_ROYAL_FLUSH; r >= HAND_JACKS_OR_BETTER; r--) {
      int p = HOUSE[game].pays[r];
      if (p == 0) continue;
      char line[100];
      std::snprintf(line, sizeof line,
                    "  %-25s  %4d     %4d     %4d     %4d"
                    "     %4d",
                    hand_names[r], p, 2 * p, 3 * p, 4 * p, 5 * p);
      want.push_back(line);
    }
    std::vector<std::string> shown;
    for (int row = 8; row < 8 + static_cast<int>(want.size()); row++)
      shown.push_back(run.screen().trimmed(row));
    EXPECT_EQ(shown, want) << run.screen().dump();
    EXPECT_EQ(strip(run.screen().trimmed(8 + static_cast<int>(want.size()))),
              "");
    ASSERT_TRUE(run.send_wait("x", e2e::SESSION_PROMPT));
    ASSERT_TRUE(run.send_wait("q", "Press A"));
    ASSERT_TRUE(run.send_wait("x", e2e::MENU_PROMPT));
    run.send("qy");
    EXPECT_EQ(run.wait_exit(), 1);
    std::string rec = run.read_file("EXITINFO.BBS");
    EXPECT_EQ(static_cast<uint8_t>(rec[e2e::EXIT_V1_LEFT]) |
                  (static_cast<uint8_t>(rec[e2e::EXIT_V1_LEFT + 1]) << 8),
              60 - wager + win);
  }
}

TEST(HousePayTables, ABadTableEndsTheRunBeforeAnyScreen) {
  struct Case {
    const char* key;
    const char* text;  // null: no file
    const char* logged;
  } cases[] = {
      {"PAY_TABLE_DRAW", nullptr,
       "Configuration Error, PAY_TABLE_DRAW table.txt cannot be opened (no "
       "such file)"},
      {"PAY_TABLE_WILD", "game wild\nROYAL_FLUSH 1000\nFIVE_OF_A_KIN 200\n",
       "Configuration Error, PAY_TABLE_WILD table.txt line 3: unknown "
       "category \"FIVE_OF_A_KIN\""},
      {"PAY_TABLE_DOUBLE", "ROYAL_FLUSH 400\nFOUR_DEUCES 100\n",
       "Configuration Error, PAY_TABLE_DOUBLE table.txt line 2: FOUR_DEUCES "
       "is never made in Double Up"},
      {"PAY_TABLE_DEUCES", "game deuces\nROYAL_FLUSH 99999\n",
       "Configuration Error, PAY_TABLE_DEUCES table.txt line 2: the "
       "multiplier must be a whole number from 0 to 32767"},
      {"PAY_TABLE_DEUCES", "# from the wild table\ngame wild\nFLUSH 5\n",
       "Configuration Error, PAY_TABLE_DEUCES table.txt line 2: a game line "
       "for Wild Poker, not Deuces Wild"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    DoorRun run(BASE);
    DoorFiles files;
    files.extra_config = std::string(c.key) + " table.txt\n";
    run.write_files(files);
    if (c.text) run.write_file("table.txt", c.text);
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
    EXPECT_EQ(run.wait_exit(), 5);
    EXPECT_NE(run.read_file("HOLDDRAW.LOG").find(c.logged), std::string::npos)
        << run.read_file("HOLDDRAW.LOG");
    // Nothing reached the caller, and the exit record is as the BBS wrote
    // it.
    EXPECT_EQ(run.output().find(e2e::MENU_PROMPT), std::string::npos);
    EXPECT_EQ(run.output().find("\x1b["), std::string::npos);
  }
}

}  // namespace
