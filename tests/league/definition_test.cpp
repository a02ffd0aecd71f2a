// The league definition file: a hub and members read with their keys and
// BBS names, and each broken line refused with its line number.
#include <gtest/gtest.h>

#include <string>

#include "league/league.h"

namespace {

// 64 hex digits make a 32-byte key, so this one reads back as 0xaa in its bytes.
const std::string KEY(64, 'a');

// Hands back the parser's own result, 0 for a file taken and 1 for one refused in the tests below.
// The reason starts empty, so *why is a valid string even when nothing is written to it.
int parse(const std::string& text, LeagueDefinition* def, std::string* why) {
  char reason[LEAGUE_REASON_SIZE] = "";
  int r = league_definition_parse(reinterpret_cast<const uint8_t*>(text.data()),
                                  text.size(), def, reason, sizeof reason);
  *why = reason;
  return r;
}

TEST(LeagueDefinition, ReadsTheHubAndTheMembers) {
  // The second member line differs on purpose: tabs between fields, capital hex digits, a tab
  // inside the BBS name that must read back as one space, and a CR before the newline. The title's
  // trailing blanks must go too.
  std::string text =
      "# the league of the test\n"
      "league TEST-1  The Test League  \n"
      "hub 1\n"
      "member 1 1:100/1 " +
      KEY +
      " Hub BBS\n"
      "member\t2\t1:100/2\t" +
      std::string(64, 'F') +
      "\tSecond\tBBS\r\n"
      "\n";
  LeagueDefinition def;
  std::string why;
  ASSERT_EQ(parse(text, &def, &why), 0) << why;
  EXPECT_STREQ(def.league, "TEST-1");
  EXPECT_STREQ(def.title, "The Test League");
  EXPECT_EQ(def.hub, 1);
  ASSERT_EQ(def.count, 2);
  EXPECT_STREQ(def.systems[0].bbs, "Hub BBS");
  EXPECT_STREQ(def.systems[0].address, "1:100/1");
  EXPECT_EQ(def.systems[0].key[0], 0xaa);
  EXPECT_STREQ(def.systems[1].bbs, "Second BBS");
  // Byte 31 comes from the last two digits, so the key was read to its end.
  EXPECT_EQ(def.systems[1].key[31], 0xff);
  EXPECT_NE(league_find_system(&def, 2), nullptr);
  EXPECT_EQ(league_find_system(&def, 3), nullptr);
}

TEST(LeagueDefinition, RefusesBrokenLines) {
  const std::string head = "league T\nhub 1\nmember 1 a " + KEY + " Hub\n";
  struct Case {
    std::string text;
    const char* reason;
  };
  // The first three cases are faults of the file as a whole, so their reasons carry no line
  // number. KEY.substr(2) leaves 62 digits, two short of a key.
  const Case cases[] = {
      {"hub 1\nmember 1 a " + KEY + " Hub\n", "no league line"},
      {"league T\nmember 1 a " + KEY + " Hub\n", "no hub line"},
      {"league T\nhub 2\nmember 1 a " + KEY + " Hub\n", "hub is not a member"},
      {head + "member 1 b " + KEY + " Again\n", "line 4: a member given twice"},
      {head + "member 2 b " + KEY.substr(2) + " Short\n", "64 hex"},
      {head + "member 2 b " + KEY + "\n", "line 4: a bad member line"},
      {head + "member 0 b " + KEY + " Zero\n", "bad member line"},
      {head + "member 1296 b " + KEY + " Big\n", "bad member line"},
      {head + "hub 2\n", "bad hub line"},
      {"league ../x\n", "bad league line"},
      {head + "sysop Somebody\n", "line 4: an unknown line"},
  };
  for (const Case& c : cases) {
    LeagueDefinition def;
    std::string why;
    EXPECT_EQ(parse(c.text, &def, &why), 1) << c.text;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << ": " << why;
  }
}

}  // namespace
