// holddraw-records json read back by python3's json module: every value of
// the fixture record in the documented shape, names in UTF-8 (CP437
// converted, quotes and backslashes escaped), game types by name, dates
// with month and four-digit year, and null for records nobody holds.
#include <gtest/gtest.h>

#include "recordtool_fixture.h"

namespace {

using namespace recordtool_test;

// Prints the document's values one per line, in a fixed order, so a
// missing or mistyped key shows as a difference.
const char READER[] = R"(import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
def entry(e, keys):
    return " ".join(repr(e[k]) if isinstance(e[k], str) else str(e[k]) for k in keys)
print(d["format"], d["version"], d["month"], d["month_name"], d["year"],
      d["started"], d["month_profit"], d["total_profit"])
row = ["place", "name", "profit", "date", "month", "year", "game", "game_type"]
rec = ["name", "profit", "date", "month", "year", "game", "game_type"]
for table in ("best", "worst"):
    for e in d[table]:
        assert sorted(e) == sorted(row), e
        print(table, entry(e, row))
for key in ("best_ever", "worst_ever"):
    print(key, "null" if d[key] is None else entry(d[key], rec))
r = d["royal_flush"]
print("royal", "null" if r is None else entry(r, [k for k in rec if k != "profit"]))
assert all(isinstance(e["profit"], int) for t in ("best", "worst") for e in d[t])
)";

// Checks the output through a real JSON parser, so the tests depend on the values and keys and not
// on the layout of the text.
class JsonTest : public records_test::RecordsTest {
 protected:
  // Saves d as the record, runs the json command on a configuration holding just DOOR_PATH, and
  // returns the lines READER prints. Each step leaves its file in dir_, the next step's input.
  std::string json_values(const GameData& d) {
    write_record(d);
    write_file(dir_ + "/node.cfg", "DOOR_PATH " + door_dir_ + "\n");
    ToolRun run = run_tool(dir_, {dir_ + "/node.cfg", "json"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    write_file(dir_ + "/out.json", run.out);
    write_file(dir_ + "/reader.py", READER);
    // The encoding is set so that python prints the names in UTF-8 whatever the locale. Its errors
    // go into the same file, so a failed parse or assertion shows up in the message below.
    std::string cmd = "PYTHONIOENCODING=utf-8 python3 " + dir_ + "/reader.py " +
                      dir_ + "/out.json >" + dir_ + "/values.txt 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0)
        << read_file(dir_ + "/values.txt") << run.out;
    return read_file(dir_ + "/values.txt");
  }
};

TEST_F(JsonTest, TheWholeRecordParsesBackToItsValues) {
  GameData d = fixture_record();
  // The 0 picks the worst table and index 4 is place 5. The name has quotes, a backslash and angle
  // brackets in it, and 9 is a game type without a name, expected as an empty name beside the bare
  // number.
  put_entry(d, 0, 4, "Say \"hi\" \\o/ <b>", -1, " 1:00,  1st", 9);
  // Months count from 1 here, so the stored 2 reads 3. Best place 6 is missing because an empty
  // slot is left out while the others keep their numbers. Strings are printed by python's repr,
  // which doubles a backslash: the one in the name needs four in this literal.
  std::string want =
      "1 1 3 March 2026 " + std::to_string(d.stamp_time) +
      " 123 4567\n"
      "best 1 'Alice' 50 ' 9:05,  2nd' 3 2026 'Draw Poker' 0\n"
      "best 2 'Cheat' 40 '10:10,  3rd' 3 2026 'Wild Poker' 2\n"
      "best 3 'Bob' 30 '11:00,  4th' 3 2026 'Double Up' 1\n"
      "best 4 'F-Cheat' 30 '11:30,  4th' 3 2026 'Draw Poker' 0\n"
      "best 5 'Carol' 30 '12:00,  5th' 3 2026 'Deuces Wild' 3\n"
      "best 7 'Cheat' 10 '13:00,  6th' 3 2026 'Draw Poker' 0\n"
      "best 8 'J\xc3\xbcrgen' 5 '14:00,  7th' 3 2026 'Draw Poker' 0\n"
      "worst 1 'Cheat' -40 '10:20,  3rd' 3 2026 'Wild Poker' 2\n"
      "worst 2 'Eve' -20 '16:00,  9th' 3 2026 'Double Up' 1\n"
      "worst 3 'F-Cheat' -20 '16:30,  9th' 3 2026 'Draw Poker' 0\n"
      "worst 4 'Bob' -5 '17:00, 10th' 3 2026 'Double Up' 1\n"
      "worst 5 'Say \"hi\" \\\\o/ <b>' -1 ' 1:00,  1st' 3 2026 '' 9\n"
      "best_ever 'Cheat' 400 ' 8:00, 21st' 1 2025 'Deuces Wild' 3\n"
      "worst_ever 'Eve' -90 '23:59, 31st' 12 2024 'Wild Poker' 2\n"
      "royal 'Cheat' '10:15, 3rd' 3 2026 'Wild Poker' 2\n";
  EXPECT_EQ(json_values(d), want);
}

TEST_F(JsonTest, EmptyTablesAndRecordsAreEmptyListsAndNull) {
  GameData d{};
  d.version = GAME_DATA_VERSION;
  d.table_month = 11;
  // The rest of the record is zero, so the year 2025 in the output can come from nothing but this
  // stamp. The month comes from table_month, 11 becoming 12.
  d.stamp_time = static_cast<int32_t>(utc(2025, 12, 31, 23, 0));
  d.month_profit = -7;
  // Empty lists print no lines at all, so the three null records follow the first line directly.
  EXPECT_EQ(json_values(d), "1 1 12 December 2025 " +
                                std::to_string(d.stamp_time) +
                                " -7 0\n"
                                "best_ever null\n"
                                "worst_ever null\n"
                                "royal null\n");
}

}  // namespace
