// The league screen and the main menu's league line: the screen drawn from
// HOLDDRAW.LEA fits 80 x 24 with ANSI and without (the prompt on row 22),
// shows each caller's BBS, the month's total and last month's winner,
// takes one key, and a missing or broken record is told plainly; the menu
// offers L only when a league is configured.
#include <algorithm>

#include "app/app.h"
#include "app/screens.h"
#include "league/league_fixture.h"
#include "records/records_fixture.h"

namespace {

using namespace records_test;
using league_test::entry;

class LeagueScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    std::snprintf(settings.league_file, sizeof settings.league_file, "%s",
                  "league.def");
  }

  // A member's record with ten places in each table from two BBSes.
  void write_league_record() {
    auto r = league_test::new_doc(LEAGUE_RECORD);
    std::snprintf(r->league, sizeof r->league, "%s", "TESTLG");
    std::snprintf(r->title, sizeof r->title, "%s", "Test League");
    r->system = 2;
    r->year = 2026;
    r->month = 3;
    r->members[r->member_count++] = {1, 9, 120, "The Hub BBS"};
    r->members[r->member_count++] = {3, 0, -20, "A Very Long BBS Name Indeed"};
    for (int i = 0; i < LEAGUE_TABLE; i++) {
      std::string name = "Caller Number " + std::to_string(i);
      r->best[r->best_count++] = entry(i % 2 ? 1 : 3, 100 - i, name.c_str(), 3);
      if (i < 3) {
        std::string loser = "Loser " + std::to_string(i);
        r->worst[r->worst_count++] = entry(3, -i, loser.c_str(), 1);
      }
    }
    r->best[0] = entry(3, 250, "A Name That Is Far Too Long For Its Col", 2);
    r->has_winner = 1;
    r->winner = entry(1, 77, "Last Winner");
    r->winner_year = 2026;
    r->winner_month = 2;
    write_file(door_dir_ + "HOLDDRAW.LEA", league_test::written(*r));
  }

  // Every row the caller's bytes make, with the cursor's last row.
  std::vector<std::string> rows_sent(const std::string& bytes) {
    std::vector<std::string> rows;
    for (const ShownLine& l : shown_lines(bytes)) rows.push_back(l.text);
    return rows;
  }
};

TEST_F(LeagueScreenTest, FitsTheScreenWithAnsiAndWithout) {
  write_league_record();
  for (int ansi = 1; ansi >= 0; ansi--) {
    door_ctl(ansi ? 255 : 0, CTL_ANSI);
    keys("xZ");
    show_league_scores();
    std::string bytes = sent();
    uint8_t key = 0;
    door_getkey(&key);
    EXPECT_EQ(key, 'Z') << "the screen takes one key";
    if (!ansi) {
      EXPECT_EQ(bytes.find('\x1b'), std::string::npos);
    }
    for (int y = 1; y <= 25; y++) EXPECT_LE(row(y).size(), 80u) << y;
    // The prompt last, above row 23.
    int prompt = 0;
    for (int y = 1; y <= 25; y++)
      if (row(y).find("Press Any Key To Continue") != std::string::npos)
        prompt = y;
    EXPECT_GT(prompt, 18) << ansi;
    EXPECT_LE(prompt, 22) << ansi;
    for (int y = prompt + 1; y <= 24; y++) EXPECT_EQ(row(y), "") << y;
    std::string all;
    for (int y = 1; y < prompt; y++) all += row(y) + "\n";
    EXPECT_NE(all.find("HoldDraw V1.0 League: Test League"), std::string::npos)
        << all;
    EXPECT_NE(all.find("2 BBSes"), std::string::npos) << all;
    EXPECT_NE(all.find("league profit in March 2026: 100 minutes"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("Top 5 League Scores for the month of March 2026"),
              std::string::npos);
    // The long name is cut to its column; each row names its BBS.
    EXPECT_NE(all.find("   1 A Name That Is Far T A Very Long BBS Na"
                       "      250   9:05,  2nd  Wild Poker"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("Caller Number 1      The Hub BBS"), std::string::npos);
    EXPECT_EQ(all.find("Caller Number 5 "), std::string::npos) << "five only";
    // Last month's winner: a heading, then the winner's row without a place.
    EXPECT_NE(all.find("Winner of February 2026\n     Last Winner          "
                       "The Hub BBS              77"),
              std::string::npos)
        << all;
  }
}

// The longest names the definition and packets allow, and minutes as wide
// as a packet may carry, stay on their rows: the prompt keeps row 22.
TEST_F(LeagueScreenTest, LongNamesAndWideMinutesKeepTheirRows) {
  auto r = league_test::new_doc(LEAGUE_RECORD);
  std::snprintf(r->league, sizeof r->league, "%s", "TESTLG");
  std::snprintf(r->title, sizeof r->title, "%s",
                "A League Title Of Sixty Bytes Exactly, Which Is The Limit!!");
  r->system = 2;
  r->year = 2026;
  r->month = 9;
  r->members[r->member_count++] = {
      3, 0, -2000000000,
      "A BBS Name Of Sixty Bytes Exactly, Which Is The Longest...."};
  for (int i = 0; i < LEAGUE_TABLE; i++) {
    r->best[r->best_count++] =
        entry(3, 2000000000 - i, "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", 3,
              "23:59, 30th");
    r->worst[r->worst_count++] = entry(3, -2000000000 + i, "Y", 3);
  }
  r->has_winner = 1;
  r->winner = entry(3, -2000000000, "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX");
  r->winner_year = 2026;
  r->winner_month = 8;
  write_file(door_dir_ + "HOLDDRAW.LEA", league_test::written(*r));
  for (int ansi = 1; ansi >= 0; ansi--) {
    door_ctl(ansi ? 255 : 0, CTL_ANSI);
    keys("x");
    show_league_scores();
    sent();
    EXPECT_EQ(read_file("HOLDDRAW.LOG"), "") << "the record was taken";
    for (int y = 1; y <= 24; y++) EXPECT_LE(row(y).size(), 79u) << y;
    EXPECT_NE(row(22).find("Press Any Key To Continue"), std::string::npos)
        << ansi;
    EXPECT_NE(row(2).find("League: A League Title Of Sixty Bytes"),
              std::string::npos)
        << row(2);
    EXPECT_NE(row(21).find("XXXXXXXXXXXXXXXXXXXX A BBS Name Of S -2000000000"),
              std::string::npos)
        << row(21);
  }
}

TEST_F(LeagueScreenTest, ProfitsTakeTheirColours) {
  write_league_record();
  keys("x");
  show_league_scores();
  std::vector<ShownLine> lines = shown_lines(sent());
  int gains = 0, losses = 0, evens = 0;
  for (const ShownLine& l : lines) {
    if (l.text.find("Caller Number") == std::string::npos &&
        l.text.find("Loser") == std::string::npos)
      continue;
    gains += l.color == 32;
    losses += l.color == 31;
    evens += l.color == 33;
  }
  EXPECT_EQ(gains, 4);   // places 2 to 5 of the best (the first is cut)
  EXPECT_EQ(evens, 1);   // the worst table's 0
  EXPECT_EQ(losses, 2);  // its -1 and -2
}

TEST_F(LeagueScreenTest, NoRecordOrABrokenOneIsToldPlainly) {
  keys("x");
  show_league_scores();
  std::string all;
  for (int y = 1; y <= 24; y++) all += row(y) + "\n";
  EXPECT_NE(all.find("No league scores have arrived yet."), std::string::npos)
      << all;
  write_file(door_dir_ + "HOLDDRAW.LEA", "HOLDDRAW-LEAGUE\t1\nkind\tpoems\n");
  keys("x");
  show_league_scores();
  EXPECT_NE(sent().find("No league scores have arrived yet."),
            std::string::npos);
  EXPECT_NE(read_file("HOLDDRAW.LOG").find("not a league record"),
            std::string::npos);
}

TEST_F(LeagueScreenTest, TheMenuOffersLOnlyWithALeague) {
  draw_main_menu();
  std::string with = sent();
  EXPECT_NE(with.find("League Scores"), std::string::npos);
  EXPECT_NE(std::string(MENU_KEYS_LEAGUE).find('L'), std::string::npos);
  EXPECT_EQ(std::string(MENU_KEYS).find('L'), std::string::npos);
  // The menu still ends above the prompt row.
  for (int y = 21; y <= 24; y++) EXPECT_EQ(row(y), "") << y;
  settings.league_file[0] = 0;
  door_cls();
  sent();
  draw_main_menu();
  EXPECT_EQ(sent().find("League Scores"), std::string::npos);
}

}  // namespace
