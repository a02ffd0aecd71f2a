// The instruction pages and the About screen as the caller receives them:
// the "More" question's keys, nine pages read with eight answers and one
// key, leaving early on N, the size of every page, and the About screen's
// layout and key.
#include "app/screens.h"
#include "poker/poker.h"
#include "records/records_fixture.h"

namespace {

using namespace records_test;

// Plays a caller's keystrokes into a screen of the door and checks what comes back, as raw bytes,
// as coloured rows and, for the About screen, as console cells. A test queues its keys first, runs
// the screen, then takes the output with sent(). Most queues end in a Z that the screen must leave
// behind: reading it next proves that neither too few keys were taken nor too many. Long outputs
// are cut into pages at the clear-screen sequence before their layout is checked.
class InfoTest : public ScreenTest {
 protected:
  uint8_t next_key() {
    uint8_t key = 0;
    door_getkey(&key);
    return key;
  }
};

// Cursor home, then erase to the end of the screen: six bytes that open a page, so the tests count
// pages and cut the output by them.
const char CLS[] = "\x1b[H\x1b[J";
const char MORE[] = "\x1b[31m\n\rMore [Yes/no] :";

// Counts matches that do not overlap, since the search resumes behind the last one. part must not
// be empty, or the search would stay at the same place for ever.
size_t count(const std::string& s, const std::string& part) {
  size_t n = 0;
  for (size_t at = s.find(part); at != std::string::npos;
       at = s.find(part, at + part.size()))
    n++;
  return n;
}

TEST_F(InfoTest, MoreQuestionTakesYesNoOrEnterInEitherCase) {
  // Letters come back in upper case and both line ends as 13. Keys that are no answer are dropped,
  // as the "x1 q", ESC and TAB before a Y, and "\r\n" makes one answer.
  const struct {
    const char* typed;
    uint8_t answer;
  } cases[] = {{"Y", 'Y'}, {"y", 'Y'},           {"N", 'N'},     {"n", 'N'},
               {"\r", 13}, {"x1 q\x1b\tY", 'Y'}, {"\x7fn", 'N'}, {"0\r", 13},
               {"\n", 13}, {"\r\n", 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The Z also catches a half-read line end: after "\r\n" an LF left in the queue would come out
    // of next_key in its place.
    keys(std::string(c.typed) + "Z");
    EXPECT_EQ(ask_more(), c.answer);
    // The question, and no echo of any key.
    EXPECT_EQ(sent(), MORE);
    EXPECT_EQ(next_key(), 'Z');
  }
}

TEST_F(InfoTest, NinePagesTakeEightAnswersAndOneKey) {
  // Eight answers, Y CR y Y Y y CR Y, then k for the closing prompt and the Z that must remain.
  keys("Y\ryYYy\rYkZ");
  show_instructions();
  std::string out = sent();
  EXPECT_EQ(next_key(), 'Z');
  EXPECT_EQ(count(out, CLS), 9u);
  EXPECT_EQ(count(out, MORE), 8u);
  EXPECT_TRUE(out.ends_with(
      "\n\r\n\r\x1b[36mI hope you enjoy playing HoldDraw as much as I "
      "enjoyed writing it.\n\r\n\r\x1b[31mPress Any Key To Continue."))
      << out.substr(out.size() - 200);
}

TEST_F(InfoTest, NoAtAnyQuestionEndsTheInstructionsAtOnce) {
  // Page n is reached with n - 1 times Y and left with N: for page 3 the keys are YYNZ, and three
  // clears must be seen.
  for (int page = 1; page <= 8; page++) {
    SCOPED_TRACE(page);
    keys(std::string(static_cast<size_t>(page - 1), 'Y') +
         (page % 2 ? "N" : "n") + "Z");
    show_instructions();
    std::string out = sent();
    EXPECT_EQ(next_key(), 'Z');
    EXPECT_EQ(count(out, CLS), static_cast<size_t>(page));
    EXPECT_EQ(out.find("I hope you enjoy"), std::string::npos);
    // The question has to be the last thing sent, so nothing is drawn or cleared after the N.
    EXPECT_EQ(out.substr(out.size() - std::strlen(MORE)), MORE);
  }
}

struct PageWant {
  std::vector<std::string> titles;  // green, in order
};

TEST_F(InfoTest, EveryPageFitsAndHoldsItsSections) {
  keys("YYYYYYYYk");
  show_instructions();
  std::string out = sent();
  std::vector<std::string> pages;
  for (size_t at = out.find(CLS); at != std::string::npos;) {
    // Searching from at + 1 steps off the clear that opens this page. Without a further clear the
    // page runs to the end of the output, and npos ends the loop.
    size_t next = out.find(CLS, at + 1);
    pages.push_back(out.substr(
        at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  // Has to stop the test on a wrong count, because want is indexed by page below.
  ASSERT_EQ(pages.size(), 9u);
  const PageWant want[] = {
      {{}},
      {{"Object of the Game", "The Cards", "The Deal"}},
      {{"Royal Flush", "Four Deuces", "Five of a Kind"}},
      {{"Straight Flush", "Four of a Kind", "Full House"}},
      {{"Flush", "Straight", "Three of a Kind"}},
      {{"Two Pair", "Jacks or Better", "Multiple Winners"}},
      {{"Game Styles", "Draw Poker", "Double Up Draw Poker"}},
      {{"Wild One Poker", "Deuces Wild Poker"}},
      {{"Summary"}},
  };
  for (size_t p = 0; p < pages.size(); p++) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    std::vector<ShownLine> lines = shown_lines(pages[p]);
    EXPECT_LE(lines.size(), 21u);
    std::vector<std::string> titles;
    for (size_t i = 0; i < lines.size(); i++) {
      EXPECT_LE(lines[i].text.size(), 76u) << lines[i].text;
      if (lines[i].color == 32) {
        titles.push_back(lines[i].text);
        // A title, an empty row, then its body in cyan.
        ASSERT_LT(i + 2, lines.size());
        EXPECT_EQ(lines[i + 1].text, "");
        EXPECT_EQ(lines[i + 2].color, 36);
        // Every title but the page's first follows an empty row.
        if (titles.size() > 1) {
          // i - 1 stays in range, because an earlier title on the page means that i is at least 1.
          EXPECT_EQ(lines[i - 1].text, "");
        }
      }
    }
    EXPECT_EQ(titles, want[p].titles);
    if (p > 0) {
      // Eight bytes are the six of the clear and one LF CR, which leaves the top row empty.
      EXPECT_EQ(pages[p].substr(0, 8), std::string(CLS) + "\n\r");
    }
  }
  // Page 1: two empty rows, the title, the credit line, an empty row and
  // the ten lines of the introduction.
  std::vector<ShownLine> first = shown_lines(pages[0]);
  ASSERT_GE(first.size(), 17u);
  EXPECT_EQ(first[2].color, 33);
  EXPECT_NE(first[2].text.find("HoldDraw V1.0"), std::string::npos);
  EXPECT_EQ(first[3].color, 34);
  EXPECT_NE(first[3].text.find("Free Software, HoldDraw Project"),
            std::string::npos);
  EXPECT_EQ(first[5].text,
            "In HoldDraw you wager your BBS online time on a hand of Poker.");
  EXPECT_EQ(first[5].color, 36);
  // 18 is the length of "the hands follows.", the end of the tenth introduction line; the first is
  // first[5].
  EXPECT_EQ(first[14].text.substr(first[14].text.size() - 18),
            "the hands follows.");
  EXPECT_EQ(first[15].text, "");
  EXPECT_EQ(first[16].text, "More [Yes/no] :");
  // Page 3's heading.
  std::vector<ShownLine> third = shown_lines(pages[2]);
  EXPECT_EQ(third[1].color, 33);
  EXPECT_NE(third[1].text.find("Hands of Poker"), std::string::npos);
}

// The instructions' sentences on what pays are made from the table the
// door pays by: the built-in one, then a house table in which they change.
TEST_F(InfoTest, PayLinesFollowTheHousePayTable) {
  struct Case {
    const char* what;
    // Games not named here keep the built-in pays. A row is handed over as a bare pointer without
    // a length, so each one lists all 13 entries.
    std::vector<std::pair<int, std::vector<int32_t>>> rows;  // game, row
    std::vector<std::string> said;
    std::vector<std::string> not_said;
  };
  // In the second case the first non-zero entry for Deuces Wild is at index 4, so a straight is
  // named as the lowest paying hand; 40 at both index 10 and index 12 gives the one figure "with
  // or without" a wild two. A \n inside a sentence pins the place where it wraps.
  const Case cases[] = {
      {"built in",
       {},
       {"In Deuces Wild it pays 250 times the wager made without a wild two, "
        "and",
        "25 times when it needs a wild two to complete it.",
        "It is not a winning hand in Deuces Wild.",
        "In Wild Poker and Deuces Wild no single pair pays.",
        "With four wild cards in the deck a hand must be three of a kind or",
        "better to pay."},
       {}},
      {"a house table in every game",
       {{GAME_DRAW_POKER, {0, 0, 2, 3, 4, 5, 6, 25, 50, 0, 0, 0, 800}},
        {GAME_WILD_POKER, {0, 0, 0, 2, 3, 5, 6, 25, 50, 100, 0, 0, 500}},
        {GAME_DEUCES_WILD, {0, 0, 0, 0, 1, 2, 3, 4, 10, 15, 40, 200, 40}}},
       {"In Deuces Wild it pays 40 times the wager with or without a wild "
        "two.",
        "It is not a winning hand in Wild Poker and Deuces Wild.",
        "In Draw Poker, Wild Poker and Deuces Wild no single pair pays.",
        "With four wild cards in the deck a hand must be straight or better "
        "to"},
       {"three of a kind or", "made without a wild two"}},
      {"the longest sentences: no pair of either kind pays anywhere",
       {{GAME_DRAW_POKER, {0, 0, 0, 3, 4, 5, 6, 25, 50, 0, 0, 0, 800}},
        {GAME_DOUBLE_UP, {0, 0, 0, 3, 4, 5, 6, 25, 50, 0, 0, 0, 800}},
        {GAME_WILD_POKER, {0, 0, 0, 2, 3, 5, 6, 25, 50, 100, 0, 0, 500}}},
       {"It is not a winning hand in Draw Poker, Double Up, Wild Poker and "
        "Deuces\nWild.",
        "In Draw Poker, Double Up, Wild Poker and Deuces Wild no single pair\n"
        "pays."},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    house_pays_reset();
    for (const auto& [game, row] : c.rows)
      set_house_pays(static_cast<uint16_t>(game), row.data());
    keys("YYYYYYYYk");
    show_instructions();
    std::string out = sent();
    std::string text;
    for (size_t at = out.find(CLS); at != std::string::npos;) {
      size_t next = out.find(CLS, at + 1);
      std::vector<ShownLine> page = shown_lines(out.substr(
          at, next == std::string::npos ? std::string::npos : next - at));
      EXPECT_LE(page.size(), 21u);  // every page still fits the screen
      for (const ShownLine& line : page) {
        EXPECT_LE(line.text.size(), 76u) << line.text;
        text += line.text + "\n";
      }
      at = next;
    }
    for (const std::string& s : c.said)
      EXPECT_NE(text.find(s), std::string::npos) << s << " not in\n" << text;
    for (const std::string& s : c.not_said)
      EXPECT_EQ(text.find(s), std::string::npos) << s;
  }
  // The pay table outlives the test, so the house rows must not be left for the next one.
  house_pays_reset();
}

TEST_F(InfoTest, AboutScreenLayoutAndItsKey) {
  keys("\rZ");
  show_about();
  std::string out = sent();
  EXPECT_EQ(next_key(), 'Z');
  EXPECT_EQ(out.substr(0, 11), std::string("\x1b[40m") + CLS);
  EXPECT_EQ(row(3), "    HoldDraw V1.0");
  EXPECT_EQ(row(5), "    Free Software, HoldDraw Project");
  EXPECT_EQ(row(7).substr(0, 12), "    HoldDraw");
  // Column 5 is the first letter after the four blanks. Cells use PC colour numbers, where 6 is
  // yellow, not the ANSI 33; the mask drops the brightness bit.
  EXPECT_EQ(console_cell(5, 3).fg & 7, 6) << "yellow";
  EXPECT_EQ(console_cell(5, 7).fg & 7, 7) << "white";
  // Stays 0 when the prompt is not found, and the check for more than 7 then fails.
  int press = 0;
  std::string text;
  for (int y = 1; y <= 24; y++) {
    text += row(y) + "\n";
    if (row(y) == "    Press Any Key.") press = y;
    if (y > 7 && !row(y).empty()) {
      EXPECT_EQ(row(y).substr(0, 4), "    ") << "indented: " << row(y);
    }
  }
  EXPECT_GT(press, 7);
  EXPECT_LE(press, 24);
  for (const char* part : {"MIT", "README.md", "docs/", "manual page", "sysop",
                           "maintainer", "HOLDDRAW.LOG"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  // Each heading in yellow has an empty row after it and green lines.
  std::vector<ShownLine> lines = shown_lines(out);
  int headings = 0;
  // Adding 2 to i keeps both looks ahead in range; size() - 2 would wrap round on a very short
  // list.
  for (size_t i = 1; i + 2 < lines.size(); i++)
    if (lines[i].color == 33 && !lines[i].text.empty()) {
      headings++;
      EXPECT_EQ(lines[i + 1].text, "");
      EXPECT_EQ(lines[i + 2].color, 32);
    }
  EXPECT_GE(headings, 3);
}

}  // namespace
