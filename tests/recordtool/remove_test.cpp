// Taking a player out of the record: every place in both tables with the
// gaps closed in the tables' order (ties and an old gap included), the
// all-time records and the royal flush, the fake form on its own, names
// matched but for case and trailing blanks and given in UTF-8, and the
// profit totals untouched.
#include <gtest/gtest.h>

#include "recordtool_fixture.h"

namespace {

using namespace recordtool_test;
using Names = std::vector<std::string>;

class RemoveTest : public records_test::RecordsTest {
 protected:
  // Runs remove_player on the fixture; what it printed goes to *printed.
  int remove(const char* name, int fake, std::string* printed) {
    game_data = fixture_record();
    char* text = nullptr;
    size_t len = 0;
    FILE* out = open_memstream(&text, &len);
    int n = remove_player(name, fake, out);
    std::fclose(out);
    printed->assign(text, len);
    std::free(text);
    return n;
  }
};

TEST_F(RemoveTest, EveryPlaceAndRecordOfTheNameGoesAndTheRestMoveUp) {
  std::string printed;
  EXPECT_EQ(remove("Cheat", 0, &printed), 5);
  const GameData& d = game_data;
  EXPECT_EQ(table_names(d, 1), (Names{"Alice", "Bob", "F-Cheat", "Carol",
                                      "J\x81rgen", "", "", "", "", ""}));
  // Ties keep their order; each place moved whole.
  EXPECT_EQ(num(d.top_profit[1]), 30);
  EXPECT_EQ(field(d.top_date[2], SCORE_DATE_SIZE), "11:30,  4th");
  EXPECT_EQ(num(d.top_game[3]), GAME_DEUCES_WILD);
  EXPECT_EQ(num(d.top_profit[4]), 5);
  // The freed places are empty whole, and the spill slot holds no trace.
  for (int i = 5; i < SCORE_SLOTS; i++) {
    EXPECT_EQ(d.top_name[i][0], 0) << i;
    EXPECT_EQ(num(d.top_profit[i]), 0) << i;
    EXPECT_EQ(d.top_date[i][0], 0) << i;
  }
  EXPECT_EQ(table_names(d, 0),
            (Names{"Eve", "F-Cheat", "Bob", "", "", "", "", "", "", ""}));
  EXPECT_EQ(num(d.worst_profit[0]), -20);
  EXPECT_EQ(num(d.worst_profit[2]), -5);
  // The all-time best is empty as in a new record, so the next gain
  // above 0 takes it; the worst stays Eve's.
  EXPECT_EQ(d.best_ever_name[0], 0);
  EXPECT_EQ(num(d.best_ever_profit), 0);
  EXPECT_EQ(d.best_ever_date[0], 0);
  EXPECT_EQ(field(d.worst_ever_name, SCORE_NAME_SIZE), "Eve");
  EXPECT_EQ(num(d.worst_ever_profit), -90);
  EXPECT_EQ(d.royal_name[0], 0);
  EXPECT_EQ(d.royal_date[0], 0);
  // Money already moved: the totals stay.
  EXPECT_EQ(num(d.month_profit), 123);
  EXPECT_EQ(num(d.total_profit), 4567);
  EXPECT_EQ(num(d.reserved[0]), 0x5A);

  EXPECT_NE(printed.find("Removed place 2 of the best table: Cheat, 40 "
                         "minutes, 10:10,  3rd, Wild Poker"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("Removed place 7 of the best table: Cheat, 10"),
            std::string::npos);
  EXPECT_NE(printed.find("Removed place 1 of the worst table: Cheat, -40"),
            std::string::npos);
  EXPECT_NE(printed.find("Removed the all-time best: Cheat, 400 minutes,  "
                         "8:00, 21st January 2025, Deuces Wild"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("Removed the last royal flush: Cheat, 10:15, 3rd "
                         "March 2026, Wild Poker"),
            std::string::npos);
  EXPECT_EQ(printed.find("F-Cheat"), std::string::npos);
}

TEST_F(RemoveTest, TheFakeFormIsItsOwnName) {
  std::string printed;
  EXPECT_EQ(remove("Cheat", 1, &printed), 2);
  const GameData& d = game_data;
  // The old gap after Carol closes as well.
  EXPECT_EQ(table_names(d, 1), (Names{"Alice", "Cheat", "Bob", "Carol", "Cheat",
                                      "J\x81rgen", "", "", "", ""}));
  EXPECT_EQ(table_names(d, 0),
            (Names{"Cheat", "Eve", "Bob", "", "", "", "", "", "", ""}));
  EXPECT_EQ(field(d.best_ever_name, SCORE_NAME_SIZE), "Cheat");
  EXPECT_EQ(field(d.royal_name, SCORE_NAME_SIZE), "Cheat");
  // The spill slot held the real name: it stays.
  EXPECT_EQ(field(d.top_name[10], SCORE_NAME_SIZE), "Cheat");
  EXPECT_NE(printed.find("place 4 of the best table: F-Cheat, 30"),
            std::string::npos)
      << printed;
}

TEST_F(RemoveTest, NamesMatchButForCaseAndTrailingBlanksAndInUtf8) {
  struct Case {
    const char* name;
    int removed;
  };
  const Case cases[] = {
      {"Cheat", 5},          // the stored form
      {"cheat", 5},          // case does not count
      {"CHEAT  ", 5},        // nor do blanks after the name
      {"Chea", 0},           // no prefix match
      {" Cheat", 0},         // a blank in front is part of the name
      {"Che at", 0},         // and so is one inside
      {"J\xc3\xbcrgen", 1},  // UTF-8 for the stored CP437
      {"j\xc3\xbcRGEN", 1},  // in any case of its ASCII letters
      {"J\x81rgen", 1},      // or the stored bytes themselves
      {"Nobody", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string printed;
    EXPECT_EQ(remove(c.name, 0, &printed), c.removed);
    if (c.removed == 0) {
      GameData untouched = fixture_record();
      EXPECT_EQ(std::memcmp(&game_data, &untouched, sizeof untouched), 0);
      EXPECT_EQ(printed, "");
      continue;
    }
    // The fake form is another name: it stays.
    if (c.removed == 5) {
      EXPECT_EQ(table_names(game_data, 1)[2], "F-Cheat");
    }
    const char* stored = c.removed == 5
                             ? "Stored name \"Cheat\" taken.\n"
                             : "Stored name \"J\xc3\xbcrgen\" taken.\n";
    EXPECT_EQ(printed.find(stored), 0u) << printed;
  }
}

// WWIV with aliases gives the alias and an empty last name: the stored
// name ends in a blank.  Every stored form the name stands for is taken,
// each said once, quoted so the blank shows.
TEST_F(RemoveTest, EveryStoredFormOfTheNameIsTakenAndSaid) {
  game_data = fixture_record();
  set_text(game_data.top_name[5], SCORE_NAME_SIZE, "ALICE ");
  game_data.top_profit[5] = 20;
  set_text(game_data.worst_name[4], SCORE_NAME_SIZE, "ALICE ");
  game_data.worst_profit[4] = -1;
  set_text(game_data.worst_ever_name, SCORE_NAME_SIZE, "ALICE ");
  char* text = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&text, &len);
  EXPECT_EQ(remove_player("alice", 0, out), 4);
  std::fclose(out);
  std::string printed(text, len);
  std::free(text);
  EXPECT_EQ(printed.find("Stored name \"Alice\" taken.\nStored name "
                         "\"ALICE \" taken.\nRemoved"),
            0u)
      << printed;
  EXPECT_NE(printed.find("Removed the all-time worst: ALICE , -90 minutes"),
            std::string::npos)
      << printed;
  EXPECT_EQ(table_names(game_data, 1),
            (Names{"Cheat", "Bob", "F-Cheat", "Carol", "Cheat", "J\x81rgen", "",
                   "", "", ""}));
  EXPECT_EQ(table_names(game_data, 0),
            (Names{"Cheat", "Eve", "F-Cheat", "Bob", "", "", "", "", "", ""}));
  EXPECT_EQ(game_data.worst_ever_name[0], 0);
}

TEST_F(RemoveTest, ALongNameIsCutAsTheDoorCutsIt) {
  std::string longer(60, 'x');
  game_data = fixture_record();
  set_text(game_data.worst_name[4], SCORE_NAME_SIZE, longer.c_str());
  set_text(game_data.worst_name[5], SCORE_NAME_SIZE, ("F-" + longer).c_str());
  FILE* out = std::fopen("/dev/null", "w");
  EXPECT_EQ(remove_player(longer.c_str(), 0, out), 1);
  EXPECT_EQ(remove_player(longer.c_str(), 1, out), 1);
  std::fclose(out);
  EXPECT_EQ(table_names(game_data, 0)[4], "");
}

}  // namespace
