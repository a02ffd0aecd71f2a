// The web page in a real browser: headless Chromium, driven from the test
// through its DevTools protocol on a pipe (the page itself holds no
// script), lays the page out at a phone's 360 px and a desktop's 1280 px;
// every table row must be there with its name as stored, and no element
// may reach past the window or be wider than its box.  The same check on
// the page without its narrow layout must find the overflow, so the check
// is known to see one.  Skipped, with a word, when Chromium is missing.
// The harness (records/page_browser.h) lays the league's page out too.
#include "records/page_browser.h"

#include <string>
#include <vector>

#include "records_fixture.h"

namespace {

using namespace records_test;
using namespace page_browser;

class PageBrowserTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    std::snprintf(settings.html_score_path, sizeof settings.html_score_path,
                  "%s/scores.html", dir_.c_str());
    std::snprintf(settings.bbs_name, sizeof settings.bbs_name,
                  "The Long-Named Harbour Lights Bulletin Board System");
  }

  // The month with both tables full and every record held: names long,
  // unbroken, in CP437 and full of HTML's own characters.
  void fill_record() {
    game_data.version = GAME_DATA_VERSION;
    game_data.table_month = 2;
    game_data.stamp_time = static_cast<int32_t>(utc(2026, 3, 1, 0, 5));
    game_data.month_profit = -1234;
    const char* names[5] = {
        "Alexandra Konstantinopoulou-Smythe III",   // 38 with blanks
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",  // 39, unbroken
        "<script>alert('x')</script>",
        "J\x81rgen & \"Ann\" M\x94ller",
        "ALICE ",
    };
    for (int i = 0; i < 5; i++) {
      put_entry(game_data, 1, i, names[i], 9999 - i, "23:59, 31st",
                static_cast<uint8_t>(i % 4));
      put_entry(game_data, 0, i, names[4 - i], -9999 + i, "23:59, 31st",
                static_cast<uint8_t>(3 - i % 4));
    }
    std::snprintf(game_data.best_ever_name, SCORE_NAME_SIZE, "%s", names[1]);
    game_data.best_ever_profit = 99999;
    set_text(game_data.best_ever_date, SCORE_DATE_SIZE, "23:59, 31st");
    game_data.best_ever_year = 126;
    std::snprintf(game_data.worst_ever_name, SCORE_NAME_SIZE, "%s", names[0]);
    game_data.worst_ever_profit = -99999;
    set_text(game_data.worst_ever_date, SCORE_DATE_SIZE, "23:59, 31st");
    game_data.worst_ever_year = 126;
    std::snprintf(game_data.royal_name, SCORE_NAME_SIZE, "%s", names[3]);
    set_text(game_data.royal_date, SCORE_DATE_SIZE, "23:59, 31st");
    game_data.royal_year = 126;
    game_data.royal_game = GAME_DEUCES_WILD;
  }

  // The rows the page must show, as the browser gives a row's cells.
  std::vector<std::string> expected_rows() {
    std::vector<std::string> rows;
    for (int best = 1; best >= 0; best--) {
      ScoreRow row;
      for (int s = 0; s < SCORE_SHOWN; s++) {
        if (score_row(best, s, &row) != 0) continue;
        std::string name;
        for (const char* p = row.name; *p; p++)
          name += cp437_utf8(static_cast<uint8_t>(*p));
        rows.push_back(std::to_string(s + 1) + "|" + name + "|" +
                       std::to_string(row.profit) + "|" + row.date + "|" +
                       game_type_names[row.game]);
      }
    }
    return rows;
  }
};

TEST_F(PageBrowserTest, EveryRowShowsAndNothingOverflowsAtPhoneAndDesktop) {
  fill_record();
  ASSERT_EQ(write_bulletins(), 0);
  std::vector<std::string> want = expected_rows();
  ASSERT_EQ(want.size(), 10u);

  Browser browser;
  std::string session;
  ASSERT_TRUE(open_page(browser, &session)) << browser.log();
  expect_rows_fit_phone_and_desktop(
      browser, session, "file://" + std::string(settings.html_score_path),
      want);
}

// The check itself sees an overflow: the same page without its narrow
// layout and without breaking long names is too wide for a phone.
TEST_F(PageBrowserTest, TheCheckFindsTheOverflowOfAPageWithoutItsNarrowLayout) {
  fill_record();
  ASSERT_EQ(write_bulletins(), 0);
  std::string page = read_file(settings.html_score_path);
  for (const std::string& from : {std::string("@media (max-width:40rem)"),
                                  std::string("overflow-wrap:anywhere")}) {
    size_t at;
    ASSERT_NE(page.find(from), std::string::npos) << from;
    while ((at = page.find(from)) != std::string::npos)
      page.replace(
          at, from.size(),
          from[0] == '@' ? "@media (max-width:1px)" : "overflow-wrap:normal");
  }
  const std::string wide = dir_ + "/wide.html";
  write_file(wide, page);

  Browser browser;
  std::string session;
  ASSERT_TRUE(open_page(browser, &session)) << browser.log();
  Layout l = lay_out(browser, session, "file://" + wide, 360, true);
  ASSERT_EQ(l.error, "") << browser.log();
  EXPECT_FALSE(l.overflow.empty() && l.scroll <= 360)
      << "the check saw no overflow in a page that has one";
  // The rows are all there all the same: only the layout differs.
  EXPECT_EQ(l.rows, expected_rows());
}

}  // namespace
