// Entering sessions into the score tables: ranking with ties to the older
// entry, the spill slot, fake mode, the all-time records, the totals, the
// date texts, names cut to their fields, and the royal-flush record.
#include "records_fixture.h"

namespace {

using namespace records_test;

// Adds nothing to the fixture, so each test here starts from an empty record with the caller "Test
// Caller" and the fake clock at 9:05 on 10 March 2026. The dates and months expected below come
// from that clock unless a test sets another.
class TablesTest : public RecordsTest {};

// A starting table: profits of the filled slots from slot 0; each entry is
// named "old<profit>".
struct Start {
  // Must be given in ranked order, highest first here and lowest first in worst, because fill()
  // copies the values to slots 0, 1, 2 and so on without sorting.
  std::vector<int32_t> best;
  std::vector<int32_t> worst;
  int32_t best_ever;   // INT32_MIN: none
  int32_t worst_ever;  // INT32_MIN: none
};

// One session of the given profit played against a starting table. An expected list may be shorter
// than the table: the slots past its end must then be empty.
struct SessionCase {
  const char* what;
  Start start;
  int32_t profit;
  bool fake;
  // Expected names of slots 0 to 10 ("" empty, "new" the session).
  std::vector<std::string> best;
  std::vector<std::string> worst;
  const char* best_ever;   // expected name, "" none
  const char* worst_ever;  // expected name, "" none
};

// The name carries the profit, -30 giving "old-30", so a check can tell whether an entry's name
// and profit moved together.
std::string old_name(int32_t p) {
  return "old" + std::to_string(p);
}

// Sets names and profits only; dates and games stay as the reset left them. The size of start is
// not checked, so it must not exceed the table's slots.
void fill(int best, const std::vector<int32_t>& start) {
  for (size_t i = 0; i < start.size(); i++) {
    set_text(best ? game_data.top_name[i] : game_data.worst_name[i],
             SCORE_NAME_SIZE, old_name(start[i]).c_str());
    if (best) {
      game_data.top_profit[i] = start[i];
    } else {
      game_data.worst_profit[i] = start[i];
    }
  }
}

// Ten values fill slots 0 to 9 and leave the spill slot, 10, free: tens(100, -10) gives 100, 90
// and so on down to 10, tens(-100, 10) gives -100 up to -10.
std::vector<int32_t> tens(int from, int step) {
  std::vector<int32_t> v;
  for (int i = 0; i < 10; i++) v.push_back(from + step * i);
  return v;
}

std::vector<std::string> names_of(const std::vector<int32_t>& v) {
  std::vector<std::string> out;
  for (int32_t p : v) out.push_back(old_name(p));
  return out;
}

// Works on its own copy of the list. With ten names, at 10 appends the new one in the spill slot,
// while at 0 shifts them all, so that "old10" lands there.
std::vector<std::string> with(std::vector<std::string> v, size_t at,
                              const std::string& name) {
  v.insert(v.begin() + static_cast<long>(at), name);
  return v;
}

TEST_F(TablesTest, SessionsEnterBothTablesAtTheirRank) {
  // The same marker as in Start, so a case cannot start with an all-time record of INT32_MIN
  // itself.
  const int32_t NONE = INT32_MIN;
  const SessionCase cases[] = {
      {"empty tables, a loss",
       {{}, {}, NONE, NONE},
       -5,
       false,
       {"new"},
       {"new"},
       "",
       "Test Caller"},
      {"empty tables, a gain",
       {{}, {}, NONE, NONE},
       8,
       false,
       {"new"},
       {"new"},
       "Test Caller",
       ""},
      {"break-even enters neither all-time record",
       {{}, {}, NONE, NONE},
       0,
       false,
       {"new"},
       {"new"},
       "",
       ""},
      {"best tie goes to the older entry",
       {{30, 20, 10}, {}, NONE, NONE},
       20,
       false,
       {"old30", "old20", "new", "old10"},
       {"new"},
       "Test Caller",
       ""},
      {"worst tie goes to the older entry",
       {{}, {-30, -20, -10}, NONE, NONE},
       -20,
       false,
       {"new"},
       {"old-30", "old-20", "new", "old-10"},
       "",
       "Test Caller"},
      {"below a full best table: the spill slot",
       {tens(100, -10), {}, NONE, NONE},
       5,
       false,
       with(names_of(tens(100, -10)), 10, "new"),
       {"new"},
       "Test Caller",
       ""},
      {"a new best in a full table pushes slot 9 to the spill slot",
       {tens(100, -10), tens(-100, 10), NONE, NONE},
       200,
       false,
       with(names_of(tens(100, -10)), 0, "new"),
       with(names_of(tens(-100, 10)), 10, "new"),
       "Test Caller",
       ""},
      {"not beating the all-time best",
       {{}, {}, 50, -50},
       40,
       false,
       {"new"},
       {"new"},
       "prior best",
       "prior worst"},
      {"equal to the all-time best is no new record",
       {{}, {}, 40, -50},
       40,
       false,
       {"new"},
       {"new"},
       "prior best",
       "prior worst"},
      {"fake mode: marked name, all-time records untouched",
       {{30, 20}, {-30}, NONE, NONE},
       99,
       true,
       {"F-Test Caller", "old30", "old20"},
       {"old-30", "F-Test Caller"},
       "",
       ""},
  };
  for (const SessionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one fixture object, so entries, all-time records and totals of the case
    // before would remain without this reset.
    game_data_reset();
    game_data.version = 1;
    // The two totals start apart, so mixing them up shows: a profit of -5 must give 995 for the
    // month and -1005 in total.
    game_data.month_profit = 1000;
    game_data.total_profit = -1000;
    fill(1, c.start.best);
    fill(0, c.start.worst);
    // With NONE the name stays empty after the reset, which is how a record held by nobody looks
    // to the checks below.
    if (c.start.best_ever != NONE) {
      set_text(game_data.best_ever_name, SCORE_NAME_SIZE, "prior best");
      game_data.best_ever_profit = c.start.best_ever;
    }
    if (c.start.worst_ever != NONE) {
      set_text(game_data.worst_ever_name, SCORE_NAME_SIZE, "prior worst");
      game_data.worst_ever_profit = c.start.worst_ever;
    }
    play_state.session_profit = c.profit;
    play_state.fake_mode = c.fake ? 1 : 0;
    play_state.game_type = GAME_WILD_POKER;
    record_session();

    std::string new_name = c.fake ? "F-Test Caller" : "Test Caller";
    for (int best = 1; best >= 0; best--) {
      const std::vector<std::string>& want = best ? c.best : c.worst;
      // Starts at the extreme that lets slot 0 pass with any profit; from then on each ranked slot
      // is compared with the one before it.
      int32_t previous = best ? INT32_MAX : INT32_MIN;
      for (int i = 0; i < SCORE_SLOTS; i++) {
        std::string name(best ? game_data.top_name[i]
                              : game_data.worst_name[i]);
        int32_t profit =
            best ? game_data.top_profit[i] : game_data.worst_profit[i];
        // Slots beyond the expected list must be empty, so an entry left behind or written twice
        // fails the case too.
        std::string expect = i < static_cast<int>(want.size()) ? want[i] : "";
        if (expect == "new") expect = new_name;
        EXPECT_EQ(name, expect) << (best ? "best" : "worst") << " slot " << i;
        if (name == new_name) {
          EXPECT_EQ(profit, c.profit);
          EXPECT_EQ(best ? game_data.top_game[i] : game_data.worst_game[i],
                    GAME_WILD_POKER);
          EXPECT_EQ(std::string(best ? game_data.top_date[i]
                                     : game_data.worst_date[i]),
                    " 9:05, 10th");
        } else if (!name.empty()) {
          // An old entry's name is rebuilt from the profit found beside it, so a shift that moved
          // one array but not the other is caught.
          EXPECT_EQ(name, old_name(profit)) << "an entry moves whole";
        }
        // The ranked slots stay sorted.
        if (!name.empty() && i < SCORE_RANKED) {
          // Equal neighbours are allowed, as ties are legal. The spill slot is left out of the
          // order check.
          if (best) {
            EXPECT_LE(profit, previous);
          } else {
            EXPECT_GE(profit, previous);
          }
          previous = profit;
        }
      }
    }
    EXPECT_EQ(std::string(game_data.best_ever_name), c.best_ever);
    EXPECT_EQ(std::string(game_data.worst_ever_name), c.worst_ever);
    // Details are checked only where the session itself took the record; a prior record was set up
    // with just a name and a profit.
    if (std::string(c.best_ever) == "Test Caller") {
      EXPECT_EQ(+game_data.best_ever_profit, c.profit);
      EXPECT_EQ(std::string(game_data.best_ever_date), " 9:05, 10th");
      // Months count from 0 and years from 1900, so 2 and 126 stand for March 2026. The unary +
      // hands EXPECT_EQ a plain integer value instead of a reference to the field.
      EXPECT_EQ(+game_data.best_ever_month, 2);
      EXPECT_EQ(+game_data.best_ever_year, 126);
      EXPECT_EQ(game_data.best_ever_game, GAME_WILD_POKER);
    }
    if (std::string(c.worst_ever) == "Test Caller") {
      EXPECT_EQ(+game_data.worst_ever_profit, c.profit);
      EXPECT_EQ(+game_data.worst_ever_month, 2);
      EXPECT_EQ(+game_data.worst_ever_year, 126);
    }
    // Totals count fake sessions too.
    EXPECT_EQ(+game_data.month_profit, 1000 + c.profit);
    EXPECT_EQ(+game_data.total_profit, -1000 + c.profit);
  }
}

struct DateCase {
  int day, hour, minute;
  const char* text;
};

// The days cover the endings where 11, 12 and 13 take "th" although 21, 22 and 23 do not. Hours
// and days below ten are padded with a blank, so each text is 11 characters long.
TEST_F(TablesTest, SessionDateTexts) {
  const DateCase cases[] = {
      {2, 9, 5, " 9:05,  2nd"},    {22, 7, 3, " 7:03, 22nd"},
      {31, 23, 59, "23:59, 31st"}, {1, 0, 0, " 0:00,  1st"},
      {21, 12, 30, "12:30, 21st"}, {3, 10, 10, "10:10,  3rd"},
      {23, 1, 1, " 1:01, 23rd"},   {11, 11, 11, "11:11, 11th"},
      {12, 8, 0, " 8:00, 12th"},   {13, 8, 0, " 8:00, 13th"},
      {30, 8, 0, " 8:00, 30th"},   {4, 8, 0, " 8:00,  4th"},
  };
  for (const DateCase& c : cases) {
    // The other fields stay zero: the expected texts depend on day, hour and minute alone.
    struct tm t {};
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    char text[SCORE_DATE_SIZE];
    session_date(&t, text, sizeof text);
    EXPECT_EQ(std::string(text), c.text);
  }
  // A session really takes the clock's time.
  clock_use_fake(utc(2026, 3, 22, 7, 3));
  play_state.session_profit = 1;
  record_session();
  EXPECT_EQ(std::string(game_data.top_date[0]), " 7:03, 22nd");
}

TEST_F(TablesTest, LongNamesAreCutToTheirField) {
  // Longer than the 39 characters a table name can hold, so the cut is certain to happen.
  std::string long_name(90, 'n');
  std::snprintf(user_info.user_name, sizeof user_info.user_name, "%s",
                long_name.c_str());
  play_state.session_profit = 3;
  record_session();
  EXPECT_EQ(std::string(game_data.top_name[0]), std::string(39, 'n'));
  EXPECT_EQ(std::string(game_data.best_ever_name), std::string(39, 'n'));
  play_state.fake_mode = 1;
  // The same profit of 3 ties with the first entry, which keeps slot 0, so the fake session is
  // looked for in slot 1. The "F-" counts towards the 39 characters and leaves room for 37 of the
  // name.
  record_session();
  EXPECT_EQ(std::string(game_data.top_name[1]), "F-" + std::string(37, 'n'));
}

TEST_F(TablesTest, TotalsStopAtTheLimitsInsteadOfWrapping) {
  game_data.month_profit = INT32_MAX - 1;
  game_data.total_profit = INT32_MIN + 1;
  play_state.session_profit = 5;
  // Adding 5 would take the month's total past INT32_MAX, so it must stop there. The all-time
  // total merely rises to INT32_MIN + 6.
  record_session();
  EXPECT_EQ(+game_data.month_profit, INT32_MAX);
  // Put back next to the lower limit, since the first session moved it away; now -5 would pass
  // INT32_MIN.
  game_data.total_profit = INT32_MIN + 1;
  play_state.session_profit = -5;
  record_session();
  EXPECT_EQ(+game_data.total_profit, INT32_MIN);
}

TEST_F(TablesTest, FieldTextsForShowingAreBoundedAndFreeOfControlBytes) {
  char field[8];
  // The eight bytes include the closing null. Escape and \x7f each become one blank, while the
  // printable "[2J" between them stays.
  std::memcpy(field, "ab\x1b[2J\x7f", 8);
  char out[40];
  copy_field_text(field, sizeof field, out, sizeof out);
  EXPECT_EQ(std::string(out), "ab [2J ");
  char unterminated[4] = {'w', 'x', 'y', 'z'};
  // There is no null in this field, so only the size passed in ends the copy.
  copy_field_text(unterminated, sizeof unterminated, out, sizeof out);
  EXPECT_EQ(std::string(out), "wxyz");
  // An output of 4 bytes holds three characters and the null, so "abcdef" is cut to "abc".
  copy_field_text("abcdef", 7, out, 4);
  EXPECT_EQ(std::string(out), "abc");
}

TEST_F(TablesTest, RoyalFlushIsRecordedOnTheLatestFileUnderTheCallersName) {
  // Another node's session is already in the file.
  GameData other{};
  // This goes to the file only. The record in memory stays empty, so finding "Other Node" in the
  // file at the end shows that the save kept what was there and did not overwrite it with the
  // door's own copy.
  other.version = 1;
  other.table_month = 2;
  set_text(other.top_name[0], SCORE_NAME_SIZE, "Other Node");
  other.month_profit = 12;
  write_record(other);
  clock_use_fake(utc(2026, 3, 2, 9, 5));
  play_state.game_type = GAME_DEUCES_WILD;
  play_state.fake_mode = 1;
  update_royal_flush();
  // The screens show it at once; a helper saves it on the latest file (the
  // door's exit waits for its helpers).
  EXPECT_EQ(std::string(game_data.royal_name), "F-Test Caller");
  // The royal flush's date has a single blank before a one-digit day, unlike the padded "  2nd"
  // that session_date gives.
  EXPECT_EQ(std::string(game_data.royal_date), " 9:05, 2nd");
  // The file may be read only after this wait, because until then the helper may not have written
  // it.
  update_wait_for_saves();

  GameData f = file_record();
  EXPECT_EQ(std::string(f.royal_name), "F-Test Caller");
  EXPECT_EQ(std::string(f.royal_date), " 9:05, 2nd");
  EXPECT_EQ(+f.royal_month, 2);
  EXPECT_EQ(+f.royal_year, 126);
  EXPECT_EQ(f.royal_game, GAME_DEUCES_WILD);
  EXPECT_EQ(std::string(f.top_name[0]), "Other Node");
  EXPECT_EQ(+f.month_profit, 12);
}

// Needs no record or clock, so it runs without the fixture.
TEST(CallerNames, MatchButForCaseAndTrailingBlanks) {
  struct Case {
    const char* a;
    const char* b;
    int match;
  } cases[] = {
      {"ALICE ", "Alice", 1},  // WWIV's alias with its empty last name
      {"Alice", "alice", 1},   // case
      {"Test Caller", "TEST CALLER   ", 1},
      {"", "", 1},  // both empty (a caller of a name checks)
      {"   ", "", 1},
      {" Alice", "Alice", 0},         // a blank in front counts
      {"Al ice", "Alice", 0},         // and one inside
      {"Alice", "Alic", 0},           // no prefix match
      {"Alice\t", "Alice", 0},        // only blanks are trailing blanks
      {"J\x81rgen", "J\x81RGEN", 1},  // ASCII letters only change case
      {"J\x81rgen", "J\x9arGEN", 0},  // \x81 and \x9a are other letters
      {"F-Cheat", "Cheat", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + "|" + c.b);
    // The result must be exactly 1 or 0, and the same with the names swapped, so trailing blanks
    // or a longer name are tried on either side.
    EXPECT_EQ(caller_names_match(c.a, c.b), c.match);
    EXPECT_EQ(caller_names_match(c.b, c.a), c.match);
  }
}

}  // namespace
