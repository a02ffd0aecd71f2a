// The league's web page in a real browser, through the score page's
// harness (records/page_browser.h): a league month with both tables full,
// callers' names from packets that are long, unbroken, in CP437 and full
// of HTML's own characters, and BBS and league names as long as the
// definition allows, is laid out at a phone's 360 px and a desktop's
// 1280 px; every row of both tables must be there with its texts as sent,
// and nothing may reach past the window or be wider than its box.
// Skipped, with a word, when Chromium is missing.
#include "records/page_browser.h"

#include <string>
#include <vector>

#include "league/league_fixture.h"
#include "records/records_fixture.h"

namespace {

using league_test::entry;
using namespace page_browser;

class LeaguePageBrowserTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    std::snprintf(settings.league_html_path, sizeof settings.league_html_path,
                  "%s/league.html", dir_.c_str());
  }

  // A member's record of March 2026: three BBSes, ten places and more in
  // each table, last month's winner.
  std::unique_ptr<LeagueDoc> hostile_record() {
    auto r = league_test::new_doc(LEAGUE_RECORD);
    std::snprintf(r->league, sizeof r->league, "%s", "HARBOUR-LG");
    std::snprintf(
        r->title, sizeof r->title, "%s",  // 60 bytes
        "The Inter-Network Harbour Lights Video Poker League <&> Ltd");
    r->system = 2;
    r->year = 2026;
    r->month = 3;
    r->members[r->member_count++] = {
        1, 9, 120, "The Long-Named Harbour Lights Bulletin Board System Hub"};
    r->members[r->member_count++] = {
        2, 4, -20,
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY"};
    r->members[r->member_count++] = {
        3, 7, 5, "<b>M\xc3\xbcller's</b> \"BBS\" & Caf\xc3\xa9"};
    const char* names[] = {
        "Alexandra Konstantinopoulou-Smythe III",   // 38 with blanks
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",  // 39, unbroken
        "<script>alert('x')</script>",
        "J\x81rgen & \"Ann\" M\x94ller",
        "ALICE ",
        "<img src=x onerror=alert(1)>",
        "Caller With A Very Long Name Indeed Yes",
    };
    const int n = static_cast<int>(sizeof names / sizeof names[0]);
    for (int i = 0; i < LEAGUE_TABLE + 2; i++) {
      r->best[r->best_count++] =
          entry(1 + i % 3, 99999 - i * 7, names[i % n], i % 4, "23:59, 31st");
      r->worst[r->worst_count++] =
          entry(1 + (i + 1) % 3, -99999 + i * 7, names[(i + 3) % n],
                (i + 1) % 4, "23:59, 31st");
    }
    r->has_winner = 1;
    r->winner = entry(2, 12345, names[1], 3, "23:59, 28th");
    r->winner_year = 2026;
    r->winner_month = 2;
    return r;
  }

  // The rows the page must show, as the browser gives a row's cells: the
  // callers' texts from CP437, the BBS names as the definition wrote them.
  std::vector<std::string> expected_rows(const LeagueDoc* r) {
    std::vector<std::string> rows;
    for (int best = 1; best >= 0; best--) {
      LeagueEntry places[LEAGUE_TABLE];
      int count = league_rank(r, best, places, LEAGUE_TABLE);
      for (int i = 0; i < count; i++) {
        const LeagueEntry& e = places[i];
        std::string name;
        for (const char* p = e.name; *p; p++)
          name += cp437_utf8(static_cast<uint8_t>(*p));
        rows.push_back(std::to_string(i + 1) + "|" + name + "|" +
                       league_bbs_name(r, e.system) + "|" +
                       std::to_string(e.profit) + "|" + e.date + "|" +
                       game_type_names[e.game]);
      }
    }
    return rows;
  }
};

TEST_F(LeaguePageBrowserTest,
       EveryRowShowsAndNothingOverflowsAtPhoneAndDesktop) {
  auto record = hostile_record();
  char why[600];
  ASSERT_EQ(league_write_bulletins(record.get(), why, sizeof why), 0) << why;
  std::vector<std::string> want = expected_rows(record.get());
  ASSERT_EQ(want.size(), 2u * LEAGUE_TABLE);

  Browser browser;
  std::string session;
  ASSERT_TRUE(open_page(browser, &session)) << browser.log();
  expect_rows_fit_phone_and_desktop(
      browser, session, "file://" + std::string(settings.league_html_path),
      want);
}

}  // namespace
