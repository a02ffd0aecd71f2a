// The league record on disk and the league bulletins: HOLDDRAW.LEA saved
// and read back the same, a missing record told from a broken one, and
// the bulletins written from it: the plain one without escapes, the ANSI
// one in the profit colours, the web page with every caller's name (from
// another BBS, so hostile) escaped, and an unset bulletin left out.
#include <gtest/gtest.h>

#include "app/app.h"
#include "league/league_fixture.h"
#include "records/records_fixture.h"

namespace {

using league_test::entry;
using records_test::read_file;
using records_test::write_file;

class LeagueRecordTest : public records_test::RecordsTest {
 protected:
  std::unique_ptr<LeagueDoc> sample() {
    auto r = league_test::new_doc(LEAGUE_RECORD);
    std::snprintf(r->league, sizeof r->league, "%s", "TESTLG");
    std::snprintf(r->title, sizeof r->title, "%s", "Test & League");
    r->system = 2;
    r->year = 2026;
    r->month = 3;
    r->members[r->member_count++] = {3, 4, 20, "<b>Third</b> BBS"};
    r->best[r->best_count++] = entry(3, 20, "<script>alert(1)</script>", 1);
    r->best[r->best_count++] = entry(3, 0, "J\x81rgen \"Q\" O'Neil", 0);
    r->worst[r->worst_count++] = entry(3, -5, "Loser", 2);
    return r;
  }
};

TEST_F(LeagueRecordTest, SavedAndReadBackTheSame) {
  auto r = sample();
  char why[600];
  auto got = league_test::new_doc(0);
  EXPECT_EQ(league_record_load(got.get(), why, sizeof why), 1) << "none yet";
  EXPECT_EQ(got->kind, LEAGUE_RECORD);
  ASSERT_EQ(league_record_save(r.get(), why, sizeof why), 0) << why;
  ASSERT_EQ(league_record_load(got.get(), why, sizeof why), 0) << why;
  EXPECT_EQ(league_test::written(*got), league_test::written(*r));
  // No temporary file is left beside it.
  for (const std::string& n : records_test::dir_files(door_dir_))
    EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
  // A packet or a damaged file in its place is no record.
  write_file(door_dir_ + "HOLDDRAW.LEA",
             league_test::with_signature(
                 league_test::written(*league_test::scores(2, 5))));
  EXPECT_EQ(league_record_load(got.get(), why, sizeof why), 2);
  EXPECT_NE(std::string(why).find("not a league record"), std::string::npos);
  write_file(door_dir_ + "HOLDDRAW.LEA", "HOLDDRAW-LEAGUE\t1\nkind\trecord\n");
  EXPECT_EQ(league_record_load(got.get(), why, sizeof why), 2);
  EXPECT_EQ(got->best_count, 0);
}

TEST_F(LeagueRecordTest, BulletinsShowTheTablesAndEscapeHostileNames) {
  std::snprintf(settings.league_ascii_path, sizeof settings.league_ascii_path,
                "%s/L.ASC", dir_.c_str());
  std::snprintf(settings.league_ansi_path, sizeof settings.league_ansi_path,
                "%s/L.ANS", dir_.c_str());
  std::snprintf(settings.league_html_path, sizeof settings.league_html_path,
                "%s/l.html", dir_.c_str());
  char why[600];
  ASSERT_EQ(league_write_bulletins(sample().get(), why, sizeof why), 0) << why;
  std::string plain = read_file(dir_ + "/L.ASC");
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  EXPECT_EQ(plain.rfind("\f", 0), 0u);
  EXPECT_NE(plain.find("Top 5 League Scores for the month of March 2026"),
            std::string::npos);
  EXPECT_NE(plain.find("   1 <script>alert(1)</sc <b>Third</b> BBS         20"),
            std::string::npos)
      << plain;
  std::string ansi = read_file(dir_ + "/L.ANS");
  EXPECT_EQ(ansi.rfind("\x1b[0;40m\x1b[H\x1b[J", 0), 0u);
  EXPECT_NE(ansi.find("\x1b[32m   1 <script>"), std::string::npos);
  EXPECT_NE(ansi.find("\x1b[33m   2 J\x81rgen"), std::string::npos);
  EXPECT_NE(ansi.find("\x1b[31m   1 Loser"), std::string::npos);
  std::string page = read_file(dir_ + "/l.html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"),
            std::string::npos);
  EXPECT_NE(page.find("J\xc3\xbcrgen &quot;Q&quot; O&#39;Neil"),
            std::string::npos)
      << "CP437 as UTF-8, quotes escaped";
  EXPECT_NE(page.find("Test &amp; League"), std::string::npos);
  EXPECT_NE(page.find("<tr class=\"gain\">"), std::string::npos);
  // The score page's head, layout and foot, and the league's own parts.
  EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width, "
                      "initial-scale=1\">"),
            std::string::npos);
  EXPECT_NE(page.find("@media (max-width:40rem)"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"bbs\">Test &amp; League</p>"),
            std::string::npos);
  EXPECT_NE(page.find("<h2>Top 10 League Scores for the month of March "
                      "2026</h2>"),
            std::string::npos);
  EXPECT_NE(page.find("<td data-label=\"BBS\" class=\"name\">&lt;b&gt;Third"
                      "&lt;/b&gt; BBS</td>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<dt>League profit in March 2026</dt>\n<dd "
                      "class=\"gain\">20 minutes</dd>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<dt>Last month&#39;s winner</dt>\n<dd class=\"none\">"
                      "None yet.</dd>"),
            std::string::npos);
  EXPECT_NE(page.find("Written <time datetime=\""), std::string::npos);
  for (const char* word : {"<script", "<img", "<link", "src=\"", "href", "url(",
                           "@import", "http"})
    EXPECT_EQ(page.find(word), std::string::npos) << word;
  EXPECT_EQ(page.find('\r'), std::string::npos);
  // An unset bulletin is left out; one that cannot be written says why.
  settings.league_ansi_path[0] = 0;
  std::snprintf(settings.league_html_path, sizeof settings.league_html_path,
                "%s/no/such/dir/l.html", dir_.c_str());
  EXPECT_EQ(league_write_bulletins(sample().get(), why, sizeof why),
            BULLETIN_HTML);
  EXPECT_NE(std::string(why).find("no/such/dir/l.html"), std::string::npos);
}

// The text bulletins are the league screen: within 80 columns and, with
// the BBS's own prompt below, 24 rows, however long the names, with ten
// places in each table and last month's winner.
TEST_F(LeagueRecordTest, TextBulletinsFitTheCallersScreen) {
  auto r = sample();
  std::snprintf(r->title, sizeof r->title, "%s",
                "A League Title Of Sixty Bytes Exactly, Which Is The Limit!!");
  std::snprintf(r->members[0].bbs, sizeof r->members[0].bbs, "%s",
                "A BBS Name Of Sixty Bytes Exactly, Which Is The Longest....");
  r->member_count = 1;
  r->best_count = r->worst_count = 0;
  for (int i = 0; i < LEAGUE_TABLE; i++) {
    r->best[r->best_count++] =
        entry(3, 2147483647 - i, "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", 3);
    r->worst[r->worst_count++] =
        entry(3, -2147483647 + i, "J\x81rgen With A Very Long Name Indeed", 3);
  }
  r->has_winner = 1;
  r->winner = entry(3, -2147483647, "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX");
  r->winner_year = 2026;
  r->winner_month = 2;
  std::snprintf(settings.league_ascii_path, sizeof settings.league_ascii_path,
                "%s/L.ASC", dir_.c_str());
  std::snprintf(settings.league_ansi_path, sizeof settings.league_ansi_path,
                "%s/L.ANS", dir_.c_str());
  char why[600];
  ASSERT_EQ(league_write_bulletins(r.get(), why, sizeof why), 0) << why;
  for (const char* name : {"/L.ASC", "/L.ANS"}) {
    SCOPED_TRACE(name);
    std::string text = read_file(dir_ + name);
    // DOS text lines of LF CR: CR LF CR between rows.
    std::vector<std::string> rows;
    size_t at = 0, next;
    while ((next = text.find("\r\n\r", at)) != std::string::npos) {
      rows.push_back(text.substr(at, next - at));
      at = next + 3;
    }
    std::string last = text.substr(at);
    EXPECT_EQ(last.find_first_not_of("\x1b[0123456789;m"), std::string::npos)
        << "nothing after the last row but colours: " << last;
    EXPECT_LE(rows.size(), 23u) << "a row for the BBS's prompt";
    for (std::string row : rows) {
      // What the caller sees: no escapes, no form feed.
      size_t esc;
      while ((esc = row.find('\x1b')) != std::string::npos)
        row.erase(esc, row.find_first_of("mHJ", esc) - esc + 1);
      if (!row.empty() && row[0] == '\f') row.erase(0, 1);
      EXPECT_LE(row.size(), 79u) << row;
    }
    std::string all;
    for (const std::string& row : rows) all += row + "\n";
    EXPECT_NE(all.find("League: A League Title Of Sixty Bytes Exactly"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("1 BBS, league profit in March 2026"), std::string::npos)
        << all;
    EXPECT_NE(all.find("Winner of February 2026"), std::string::npos);
    // Ten-digit minutes take their room from the BBS's column.
    EXPECT_NE(all.find("   5 XXXXXXXXXXXXXXXXXXXX A BBS Name Of Si 2147483643"),
              std::string::npos)
        << all;
    EXPECT_EQ(all.find("   6 "), std::string::npos) << "five places each";
  }
}

}  // namespace
