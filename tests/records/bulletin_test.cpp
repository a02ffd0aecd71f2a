// The score bulletins: the plain file and the ANSI file byte for byte, the
// rows of both tables, empty tables, long names, and a bulletin that cannot
// be written leaving the other one whole; the web page's rows, records,
// BBS name, escaping and colours (page_browser_test.cpp lays it out).
#include <cmath>
#include <regex>

#include "records_fixture.h"

namespace {

using namespace records_test;

// The helpers read the paths from settings at the moment of the call, so a test may repoint a path
// halfway and plain() or ansi() then reads the new place.
class BulletinTest : public RecordsTest {
 protected:
  std::string plain() { return read_file(settings.ascii_score_path); }
  std::string ansi() { return read_file(settings.ansi_score_path); }
};

// DOS text mode: every LF of the text is stored as CR LF.
std::string dos(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The CR goes in before an LF whatever stands around it. The bulletins end their lines with LF
    // CR, so "\n\r" becomes the three bytes CR LF CR in the file, and the expected texts below
    // rely on that.
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// A best of 1 puts the entry in the Top table and 0 in the Worst table. The slot counts from 0 and
// is printed as place slot + 1. The entry goes into the shared game_data, so this must run before
// write_bulletins().
void add_entry(int best, int slot, const char* name, int32_t profit,
               const char* date, uint8_t game) {
  put_entry(game_data, best, slot, name, profit, date, game);
}

// These lines stand at the head of both bulletins with their line ends still in LF CR order. They
// have to pass through dos() before being compared with a file's bytes.
const char TITLE[] = "\n\r                           HoldDraw V1.0\n\r";
const char CREDIT[] = "              Free Software, HoldDraw Project\n\r";
const char COLUMNS[] =
    "      Position   Name                  Winnings    Date\n\r\n\r";

TEST_F(BulletinTest, PlainFileHoldsBothTablesWithoutEscapes) {
  // Months count from 0, so 2 gives the headings for March.
  game_data.table_month = 2;
  add_entry(1, 0, "Test Caller", 25, " 9:05, 10th", GAME_DEUCES_WILD);
  add_entry(1, 1, "Second", 0, "10:00,  1st", GAME_DRAW_POKER);
  add_entry(0, 0, "Second", 0, "10:00,  1st", GAME_DRAW_POKER);
  write_bulletins();

  // The plain file opens with a form feed where the ANSI file clears the screen. In a row the
  // place is right-aligned to end in the eleventh column, the name is padded to 20 characters and
  // the winnings are right-aligned in 5.
  std::string expect = dos(
      std::string("\f\n\r") + TITLE + CREDIT + COLUMNS +
      "                   Top 5 Scores for the month of March\n\r"
      "          1      Test Caller              25      9:05, 10th  Deuces "
      "Wild\n\r"
      "          2      Second                    0     10:00,  1st  Draw "
      "Poker\n\r"
      "\n\r                  Worst 5 Scores for the month of March\n\r"
      "          1      Second                    0     10:00,  1st  Draw "
      "Poker\n\r");
  EXPECT_EQ(plain(), expect);
}

TEST_F(BulletinTest, AnsiFileColoursRowsByProfit) {
  game_data.table_month = 11;
  add_entry(1, 0, "Up", 25, " 9:05, 10th", GAME_DEUCES_WILD);
  add_entry(1, 1, "Even", 0, " 9:06, 10th", GAME_DOUBLE_UP);
  add_entry(1, 2, "Down", -4, " 9:07, 10th", GAME_WILD_POKER);
  add_entry(0, 0, "Down", -4, " 9:07, 10th", GAME_WILD_POKER);
  write_bulletins();

  // The colour of a row follows the sign of its profit: 32 for 25, 33 for 0 and 31 for -4. The
  // later codes change the colour alone, so the bold set by 1;33 lasts until the closing 0;37. The
  // red code just before that closing is part of the file's ending and not of a row.
  std::string expect = dos(
      std::string("\x1b[0;40m\x1b[H\x1b[J\n\r") + "\x1b[1;33m" + TITLE +
      "\x1b[34m" + CREDIT + "\x1b[37m" + COLUMNS + "\x1b[33m" +
      "                   Top 5 Scores for the month of December\n\r" +
      "\x1b[32m" +
      "          1      Up                       25      9:05, 10th  Deuces "
      "Wild\n\r" +
      "\x1b[33m" +
      "          2      Even                      0      9:06, 10th  Double "
      "Up\n\r" +
      "\x1b[31m" +
      "          3      Down                     -4      9:07, 10th  Wild "
      "Poker\n\r" +
      "\x1b[33m" +
      "\n\r                  Worst 5 Scores for the month of December\n\r" +
      "\x1b[31m" +
      "          1      Down                     -4      9:07, 10th  Wild "
      "Poker\n\r" +
      "\x1b[31m\x1b[0;37m");
  EXPECT_EQ(ansi(), expect);
}

// An empty slot leaves no blank row or bare place number behind, so with no entries the Worst
// heading follows the Top heading directly.
TEST_F(BulletinTest, EmptyTablesGiveBothHeadingsOnly) {
  game_data.table_month = 0;
  write_bulletins();
  std::string expect =
      dos(std::string("\f\n\r") + TITLE + CREDIT + COLUMNS +
          "                   Top 5 Scores for the month of January\n\r"
          "\n\r                  Worst 5 Scores for the month of January\n\r");
  EXPECT_EQ(plain(), expect);
}

TEST_F(BulletinTest, OnlyTheFirstFivePlacesAndLongNamesWhole) {
  game_data.table_month = 5;
  // Every slot is filled, with profits falling from 50, so that entries beyond the fifth exist and
  // their absence from the file means something.
  for (int i = 0; i < SCORE_SLOTS; i++)
    add_entry(1, i, i == 0 ? "A Name Of Thirty One Characters" : "Row", 50 - i,
              " 1:00,  1st", GAME_DRAW_POKER);
  write_bulletins();
  std::string got = plain();
  // The name has 31 characters and its column 20. The width is a minimum, so the name is not cut
  // and the columns after it move 11 places to the right.
  EXPECT_NE(got.find(dos("          1      A Name Of Thirty One Characters  "
                         "   50      1:00,  1st  Draw Poker\n\r")),
            std::string::npos);
  EXPECT_NE(got.find("          5      Row"), std::string::npos);
  // The ten spaces and the padding after the digit match a place number in its column, so a 6
  // elsewhere in the text cannot make this fail.
  EXPECT_EQ(got.find("          6      "), std::string::npos);
}

// The place number comes from the slot and not from a count of printed rows: slots 1 and 2 show as
// 2 and 3, and slot 4 of the Worst table as 5. An empty slot is skipped and does not end the
// table.
TEST_F(BulletinTest, AnEmptyFirstPlaceStillShowsTheFilledPlacesAfterIt) {
  game_data.table_month = 3;
  add_entry(1, 1, "Second", 12, " 9:05, 10th", GAME_DRAW_POKER);
  add_entry(1, 2, "Third", 4, " 9:06, 10th", GAME_WILD_POKER);
  add_entry(0, 4, "Fifth", -9, " 9:07, 10th", GAME_DOUBLE_UP);
  write_bulletins();
  std::string expect = dos(
      std::string("\f\n\r") + TITLE + CREDIT + COLUMNS +
      "                   Top 5 Scores for the month of April\n\r"
      "          2      Second                   12      9:05, 10th  Draw "
      "Poker\n\r"
      "          3      Third                     4      9:06, 10th  Wild "
      "Poker\n\r"
      "\n\r                  Worst 5 Scores for the month of April\n\r"
      "          5      Fifth                    -9      9:07, 10th  Double "
      "Up\n\r");
  EXPECT_EQ(plain(), expect);
}

TEST_F(BulletinTest, AnUnwritableAnsiPathStillLeavesACompletePlainFile) {
  game_data.table_month = 2;
  add_entry(1, 0, "Test Caller", 25, " 9:05, 10th", GAME_DEUCES_WILD);
  // The directory "missing" does not exist, so the ANSI file cannot be created there, while the
  // path of the plain file stays good.
  std::snprintf(settings.ansi_score_path, sizeof settings.ansi_score_path,
                "%s/missing/HOLDDRAW.ANS", dir_.c_str());
  write_bulletins();
  std::string got = plain();
  EXPECT_NE(got.find("Worst 5 Scores for the month of March"),
            std::string::npos);
  // The Worst table is empty here, so a complete plain file ends with its heading's line end,
  // which dos text mode turns into CR LF CR. A file cut short earlier would lack either this
  // ending or the heading checked above.
  EXPECT_EQ(got.substr(got.size() - 3), "\r\n\r");
  EXPECT_FALSE(file_exists(settings.ansi_score_path));
  // And the other way round.
  std::remove(settings.ascii_score_path);
  // The ANSI path is made good again and the plain one is broken. The old plain file was removed
  // first so that nothing of the first run remains.
  std::snprintf(settings.ansi_score_path, sizeof settings.ansi_score_path,
                "%s/HOLDDRAW.ANS", dir_.c_str());
  std::snprintf(settings.ascii_score_path, sizeof settings.ascii_score_path,
                "%s/missing/HOLDDRAW.ASC", dir_.c_str());
  write_bulletins();
  // The ending is 5 bytes for the red code plus 7 for the reset, hence 12. It is written even
  // though the Worst table has no row.
  EXPECT_EQ(ansi().substr(ansi().size() - 12), "\x1b[31m\x1b[0;37m");
}

TEST_F(BulletinTest, RewritingReplacesTheOldBulletinAndLeavesNoTemporaryFile) {
  // The old content is longer than the new bulletin, and no text of the new one contains an x, so
  // a single x found later would be a leftover of the old file.
  write_file(settings.ascii_score_path, std::string(5000, 'x'));
  game_data.table_month = 2;
  write_bulletins();
  std::string got = plain();
  EXPECT_EQ(got.find('x'), std::string::npos);
  EXPECT_EQ(got.substr(0, 4), "\f\r\n\r");
  for (const std::string& name : dir_files(dir_))
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(BulletinTest, ControlBytesInStoredNamesAreShownAsSpaces) {
  game_data.table_month = 2;
  // The stored name carries an ESC sequence that would clear a caller's screen. The ESC byte alone
  // turns into a space and the printable rest stays. The file's own opening uses ESC[H and ESC[J,
  // so a search for ESC[2J can match nothing but the name.
  add_entry(1, 0, "Bad\x1b[2JName", 1, " 9:05, 10th", GAME_DRAW_POKER);
  write_bulletins();
  EXPECT_EQ(ansi().find("\x1b[2J"), std::string::npos);
  EXPECT_NE(plain().find("Bad [2JName"), std::string::npos);
}

// The web page's rows: place, name, winnings, date and game of each
// <tr>, texts turned back into CP437, and the ANSI colour of its class.
struct PageRow {
  // The ANSI foreground code, 31, 32 or 33; page_tables() stores 0 for a row class it does not
  // know, so that such a row differs from the coloured bulletin row.
  int color;
  std::string text;  // laid out as the bulletins lay out a row
};

std::string unescape_to_cp437(std::string cell) {
  // The ampersand reference comes last. If it came first, "&amp;lt;" would turn into "&lt;" and
  // then wrongly into "<".
  const std::pair<const char*, char> refs[] = {{"&lt;", '<'},
                                               {"&gt;", '>'},
                                               {"&quot;", '"'},
                                               {"&#39;", '\''},
                                               {"&amp;", '&'}};
  for (const auto& r : refs)
    for (size_t at; (at = cell.find(r.first)) != std::string::npos;)
      cell.replace(at, std::strlen(r.first), 1, r.second);
  std::string out;
  // Bytes are fed in one at a time, and a negative result adds nothing to the output. The two
  // UTF-8 bytes C3 BC thus become the one CP437 byte 81, which is what the ANSI bulletin holds.
  Utf8Decoder d;
  utf8_reset(&d);
  for (char c : cell) {
    int code = utf8_decode(&d, static_cast<uint8_t>(c));
    if (code >= 0) out.push_back(static_cast<char>(code));
  }
  return out;
}

// This works by plain text search and not by a parser, so it depends on the exact spelling of the
// tags. A row without a class attribute is passed over, and a table with no <table> element, as an
// empty one is written, adds nothing to the result.
std::vector<std::vector<PageRow>> page_tables(const std::string& page) {
  std::vector<std::vector<PageRow>> tables;
  size_t at = 0;
  while ((at = page.find("<table>", at)) != std::string::npos) {
    size_t end = page.find("</table>", at);
    std::vector<PageRow> rows;
    // When no further row exists, find() returns npos, the largest size_t, so the test against end
    // also stops the loop. The cell loop below relies on the same property to stay inside its row.
    for (size_t tr = page.find("<tr class=\"", at); tr < end;
         tr = page.find("<tr class=\"", tr + 1)) {
      // The text <tr class=" is 11 characters long, and the three class names compared below have
      // four letters each.
      std::string cls = page.substr(tr + 11, 4);
      std::vector<std::string> cells;
      size_t td = tr;
      while ((td = page.find("<td", td + 1)) < page.find("</tr>", tr)) {
        size_t open = page.find('>', td) + 1;
        cells.push_back(unescape_to_cp437(
            page.substr(open, page.find("</td>", td) - open)));
      }
      EXPECT_EQ(cells.size(), 5u);
      // The expectation above records the failure without leaving the function, so a row with
      // another number of cells must be skipped before cells[0] to cells[4] are read.
      if (cells.size() != 5) continue;
      char text[300];
      // The widths repeat the row layout of the bulletins. The page holds bare values, so the
      // padding must be rebuilt here before the two texts can be equal.
      std::snprintf(
          text, sizeof text, "         %2d      %-20s  %5ld     %s  %s",
          std::atoi(cells[0].c_str()), cells[1].c_str(),
          std::atol(cells[2].c_str()), cells[3].c_str(), cells[4].c_str());
      int color = cls == "gain"   ? 32
                  : cls == "even" ? 33
                  : cls == "loss" ? 31
                                  : 0;
      rows.push_back(PageRow{color, text});
    }
    tables.push_back(rows);
    at = end;
  }
  return tables;
}

// The ANSI bulletin's table rows, each with its colour.
std::vector<std::vector<PageRow>> ansi_tables(const std::string& file) {
  std::string text;
  // This undoes dos(): a CR is dropped when an LF follows it and kept otherwise, so CR LF CR
  // becomes LF CR again.
  for (size_t i = 0; i < file.size(); i++)
    if (!(file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n'))
      text.push_back(file[i]);
  std::vector<std::vector<PageRow>> tables;
  for (const ShownLine& line : shown_lines(text)) {
    // A heading starts a new table, and lines before the first heading, such as the title and the
    // column names, are ignored. In a row, index 10 holds the last digit of the place, after nine
    // spaces and a two-character number, so a character there other than a space marks a row.
    if (line.text.find("Scores for the month of") != std::string::npos)
      tables.emplace_back();
    else if (!tables.empty() && line.text.size() > 10 && line.text[10] != ' ')
      tables.back().push_back(PageRow{line.color, line.text});
  }
  return tables;
}

class PageTest : public BulletinTest {
 protected:
  void SetUp() override {
    BulletinTest::SetUp();
    // An empty path means that no page is written, so the page tests need one of their own, placed
    // in the test's directory.
    std::snprintf(settings.html_score_path, sizeof settings.html_score_path,
                  "%s/scores.html", dir_.c_str());
  }
  std::string page() { return read_file(settings.html_score_path); }
};

// The ANSI bulletin serves as the reference: both files come from the same write_bulletins() call,
// and their rows are brought to one layout before they are compared.
TEST_F(PageTest, TheTablesAreTheAnsiBulletinsRowsInItsColours) {
  game_data.table_month = 6;
  game_data.stamp_time = static_cast<int32_t>(utc(2026, 7, 1, 0, 5));
  add_entry(1, 0, "J\x81rgen & Ann", 120, " 9:05, 10th", GAME_DEUCES_WILD);
  add_entry(1, 2, "<script>alert('x')</script>", 7, "10:00, 10th",
            GAME_DOUBLE_UP);  // after a gap, and wider than its column
  add_entry(1, 3, "Even \"Steven\"", 0, "11:00, 11th", GAME_WILD_POKER);
  add_entry(1, 4, "Down", -3, "12:00, 12th", GAME_DRAW_POKER);
  // Slot 5 lies beyond the five printed places. With slot 1 left empty, the Top table shows slots
  // 0, 2, 3 and 4, which are the four rows expected below.
  add_entry(1, 5, "Sixth", -4, "12:30, 12th", GAME_DRAW_POKER);
  // The Worst table needs at least one entry, because an empty one is written as a paragraph and
  // page_tables() would then find a single table.
  add_entry(0, 0, "Down", -3, "12:00, 12th", GAME_DRAW_POKER);
  add_entry(0, 1, "Bad\x1b[2JName", -1, " 1:00,  1st", GAME_DRAW_POKER);
  EXPECT_EQ(write_bulletins(), 0);

  std::vector<std::vector<PageRow>> want = ansi_tables(ansi());
  std::vector<std::vector<PageRow>> got = page_tables(page());
  // These counts must be asserted before the loop, which indexes both results by table and row.
  // The fixed sizes below also keep two equally wrong readings from passing as equal.
  ASSERT_EQ(want.size(), 2u);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(want[0].size(), 4u);
  EXPECT_EQ(want[1].size(), 2u);
  for (int t = 0; t < 2; t++) {
    ASSERT_EQ(got[t].size(), want[t].size()) << t;
    for (size_t r = 0; r < want[t].size(); r++) {
      EXPECT_EQ(got[t][r].text, want[t][r].text) << t << " " << r;
      EXPECT_EQ(got[t][r].color, want[t][r].color) << want[t][r].text;
    }
  }
  EXPECT_NE(page().find("<h2>Top 5 Scores for the month of July 2026</h2>"),
            std::string::npos);
  EXPECT_NE(page().find("<h2>Worst 5 Scores for the month of July 2026</h2>"),
            std::string::npos);
}

TEST_F(PageTest, CallersTextIsEscapedAndThePageNeedsNothingElse) {
  game_data.table_month = 2;
  add_entry(1, 0, "<script>alert('x')</script>", 7, " 9:05, 10th",
            GAME_DRAW_POKER);
  // The stored name already contains "&amp;", which must be escaped again to "&amp;amp;" so that a
  // browser shows it as stored. The words src=x stay on the page as harmless text, which is why
  // the search below looks for src= followed by a quote.
  add_entry(0, 0, "<img src=x onerror=y>&amp;\x81", -2, "<b>", GAME_DRAW_POKER);
  EXPECT_EQ(write_bulletins(), 0);
  std::string got = page();
  EXPECT_EQ(got.substr(0, 16), "<!DOCTYPE html>\n");
  EXPECT_NE(got.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(got.find("<meta name=\"viewport\" content=\"width=device-width, "
                     "initial-scale=1\">"),
            std::string::npos);
  EXPECT_NE(got.find("<td data-label=\"Name\" class=\"name\">&lt;script&gt;"
                     "alert(&#39;x&#39;)&lt;/script&gt;</td>"),
            std::string::npos)
      << got;
  EXPECT_NE(got.find("<td data-label=\"Name\" class=\"name\">&lt;img src=x "
                     "onerror=y&gt;&amp;amp;\xc3\xbc</td>"),
            std::string::npos);
  EXPECT_NE(got.find("<td data-label=\"Date\">&lt;b&gt;</td>"),
            std::string::npos);
  // No script, and nothing fetched from elsewhere.
  for (const char* word : {"<script", "<img", "<b>", "<link", "src=\"", "href",
                           "url(", "@import", "http"})
    EXPECT_EQ(got.find(word), std::string::npos) << word;
  EXPECT_NE(got.find("Written <time datetime=\"2026-03-10T09:05:00\">10 "
                     "March 2026, 09:05</time>"),
            std::string::npos);
  // UTF-8 with plain line ends, not DOS text.
  EXPECT_EQ(got.find('\r'), std::string::npos);
  EXPECT_EQ(got.substr(got.size() - 8), "</html>\n");
}

TEST_F(PageTest, WrittenOnlyWhenConfiguredAndFailuresReported) {
  // An empty path switches the page off, and that counts as success, so the result is 0 and not
  // BULLETIN_HTML.
  settings.html_score_path[0] = 0;
  EXPECT_EQ(write_bulletins(), 0);
  for (const std::string& name : dir_files(dir_))
    EXPECT_EQ(name.find(".html"), std::string::npos) << name;

  std::snprintf(settings.html_score_path, sizeof settings.html_score_path,
                "%s/missing/scores.html", dir_.c_str());
  std::snprintf(settings.ansi_score_path, sizeof settings.ansi_score_path,
                "%s/missing/HOLDDRAW.ANS", dir_.c_str());
  // The result is a set of bits, one for each bulletin that failed. Two bad paths give two bits,
  // and the plain file is still written to its end.
  int failed = write_bulletins();
  EXPECT_EQ(failed, BULLETIN_ANSI | BULLETIN_HTML);
  EXPECT_NE(plain().find("Worst 5"), std::string::npos);
  // Reasons are kept per bulletin, and the one that was written has an empty reason.
  EXPECT_STREQ(bulletin_failure_reason(BULLETIN_ASCII), "");
  EXPECT_STREQ(bulletin_failure_reason(BULLETIN_ANSI), "no such file");
  // The door's note names each bulletin it could not write, and why.
  note_bulletin_failures(failed);
  std::string log = read_file("HOLDDRAW.LOG");
  for (const char* path :
       {settings.ansi_score_path, settings.html_score_path}) {
    EXPECT_NE(log.find(std::string("Can't Write score bulletin ") + path +
                       ". (no such file)"),
              std::string::npos)
        << log;
  }
  EXPECT_EQ(log.find("HOLDDRAW.ASC"), std::string::npos) << log;
}

// Below the tables: the all-time records, the last royal flush and the
// month's total, each escaped and in its colour; nobody's record is "None
// yet.", an empty table says so.
TEST_F(PageTest, RecordsRoyalFlushAndTheMonthsTotalFollowTheTables) {
  game_data.table_month = 2;
  game_data.stamp_time = static_cast<int32_t>(utc(2026, 3, 1, 0, 5));
  game_data.month_profit = -37;
  add_entry(1, 0, "Alice", 5, " 9:05, 10th", GAME_DRAW_POKER);
  // Years in the records count from 1900 and months from 0, so 125 with month 0 reads January
  // 2025, and 126 with month 2 reads March 2026. The leading space of the date " 8:00, 21st" is
  // kept, hence the two spaces after "minutes," in the expected text, while the trailing space of
  // "ALICE " is dropped.
  set_text(game_data.best_ever_name, SCORE_NAME_SIZE, "Lucky <Lu>");
  game_data.best_ever_profit = 400;
  set_text(game_data.best_ever_date, SCORE_DATE_SIZE, " 8:00, 21st");
  game_data.best_ever_month = 0;
  game_data.best_ever_year = 125;
  game_data.best_ever_game = GAME_DEUCES_WILD;
  set_text(game_data.royal_name, SCORE_NAME_SIZE, "ALICE ");
  set_text(game_data.royal_date, SCORE_DATE_SIZE, "10:15, 3rd");
  game_data.royal_month = 2;
  game_data.royal_year = 126;
  game_data.royal_game = GAME_WILD_POKER;
  EXPECT_EQ(write_bulletins(), 0);
  std::string got = page();
  const char* want[] = {
      "<dt>Top Player of All Time</dt>\n<dd class=\"gain\">Lucky &lt;Lu&gt;, "
      "400 minutes,  8:00, 21st January 2025, Deuces Wild</dd>",
      "<dt>Worst Player of All Time</dt>\n<dd class=\"none\">None yet.</dd>",
      "<dt>Last Player to Achieve a Royal Flush</dt>\n<dd class=\"gain\">"
      "ALICE, 10:15, 3rd March 2026, Wild Poker</dd>",
      "<dt>Callers&#39; profit in March 2026</dt>\n<dd class=\"loss\">-37 "
      "minutes</dd>",
      "<h2>Worst 5 Scores for the month of March 2026</h2>\n<p "
      "class=\"none\">No sessions yet.</p>",
  };
  for (const char* w : want)
    EXPECT_NE(got.find(w), std::string::npos) << w << "\n" << got;
  // In the order a reader expects: the month's tables, then the records,
  // then when the page was written.
  size_t top = got.find("Top 5 Scores"), worst = got.find("Worst 5 Scores"),
         records = got.find("<h2>Records</h2>"), written = got.find("Written");
  // A text that is not found has position npos, which is larger than any real position. The
  // comparisons catch this for the first three texts but would pass for the last, so that one gets
  // its own check.
  EXPECT_LT(top, worst);
  EXPECT_LT(worst, records);
  EXPECT_LT(records, written);
  EXPECT_NE(written, std::string::npos);
}

// The BBS's name: BBS_NAME as the sysop wrote it (UTF-8 kept), else the
// drop file's (CP437, as BBSes write it), else none at all; escaped
// either way.
TEST_F(PageTest, TheBbsNameComesFromTheConfigurationOrTheDropFile) {
  // The first case sets both names and expects the configured one. The second leaves BBS_NAME
  // empty, and the CP437 byte 82 of the drop file must come out as the UTF-8 bytes C3 A9.
  struct Case {
    const char* configured;
    const char* drop_file;
    const char* shown;  // nullptr: no name on the page
  } cases[] = {
      {"Caf\xc3\xa9 <Anchor>", "Drop BBS", "Caf\xc3\xa9 &lt;Anchor&gt;"},
      {"", "Caf\x82 & Co", "Caf\xc3\xa9 &amp; Co"},
      {"", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drop_file);
    std::snprintf(settings.bbs_name, sizeof settings.bbs_name, "%s",
                  c.configured);
    std::snprintf(user_info.bbs_name, sizeof user_info.bbs_name, "%s",
                  c.drop_file);
    EXPECT_EQ(write_bulletins(), 0);
    std::string got = page();
    // Without a name both the paragraph and the dash in the title must be gone, not left standing
    // empty.
    if (c.shown == nullptr) {
      EXPECT_EQ(got.find("class=\"bbs\""), std::string::npos) << got;
      EXPECT_NE(got.find("<title>HoldDraw scores</title>"), std::string::npos);
      continue;
    }
    EXPECT_NE(got.find(std::string("<p class=\"bbs\">") + c.shown + "</p>"),
              std::string::npos)
        << got;
    // The bytes E2 80 94 are the UTF-8 form of the long dash between the title and the name.
    EXPECT_NE(got.find(std::string("<title>HoldDraw scores \xe2\x80\x94 ") +
                       c.shown + "</title>"),
              std::string::npos)
        << got;
  }
}

// Every text colour of the page reads on its black background: a contrast
// ratio of at least 7 to 1 (WCAG's enhanced level), the ANSI blue too.
TEST_F(PageTest, EveryTextColourHasEnoughContrastOnBlack) {
  EXPECT_EQ(write_bulletins(), 0);
  std::string got = page();
  // The ratio below is worked out against black, so it means nothing unless the page's background
  // really is #000.
  ASSERT_NE(got.find("html{background:#000;"), std::string::npos);
  auto luminance = [](const std::string& hex) {
    std::string h = hex;
    // The short form doubles each digit, so f80 stands for ff8800.
    if (h.size() == 3) h = {h[0], h[0], h[1], h[1], h[2], h[2]};
    double l = 0;
    const double weight[3] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; i++) {
      double c = std::stoi(h.substr(2 * i, 2), nullptr, 16) / 255.0;
      // Each channel is converted from its sRGB value to linear light before weighting, as WCAG
      // defines relative luminance.
      c = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      l += weight[i] * c;
    }
    return l;
  };
  int colours = 0;
  // The property name must follow a brace, a semicolon or the start of the text, so border-color
  // and background-color are not taken for text colours.
  const std::regex colour(R"((?:^|[{;])color:#([0-9a-fA-F]{3,6})\b)");
  for (std::sregex_iterator m(got.begin(), got.end(), colour), end; m != end;
       ++m) {
    std::string hex = (*m)[1];
    // Black has luminance 0, which leaves 0.05 below the line. White gives 1.05 / 0.05 = 21, pure
    // blue 0.1222 / 0.05 = about 2.4, and a ratio of 7 needs a luminance of at least 0.30.
    double ratio = (luminance(hex) + 0.05) / 0.05;
    EXPECT_GE(ratio, 7.0) << "#" << hex;
    colours++;
  }
  // Without a minimum count, a change in how the styles are written could leave the pattern with
  // no matches and the test would pass without checking a colour.
  EXPECT_GE(colours, 8);
}

}  // namespace
