// The drop-file readers: DORINFO lines and DOOR32.SYS, with the caller's
// clock on the fake clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "bbs/bbs.h"
#include "bbs/bbs_fixture.h"
#include "door/door.h"
#include "platform/platform.h"

using bbs_test::ScratchDir;
using bbs_test::write_file;

namespace {

// 2026-03-10 14:05:09 UTC.
constexpr int64_t T0 = 1773151509;

// The reader's results land in globals (time_end, user_info, door32_link and the slots behind
// door_ctl), so each test must start from cleared state. The clock stands still at T0, which lets
// the tests compare time_end exactly instead of within a tolerance.
class DropFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    door_reset();
    user_info_reset();
    clock_use_fake(T0);
  }
  // Later tests in the same process would otherwise keep running on the frozen clock.
  void TearDown() override { clock_use_real(); }
  ScratchDir dir_;
};

std::string dorinfo(const char* port, const char* graphics, const char* minutes,
                    const char* first = "JOHN", const char* last = "DOE",
                    const char* eol = "\r\n") {
  std::string lines[] = {"Night Owl BBS",    "Sam",    "Sysop", port,
                         "19200 BAUD,N,8,1", "0",      first,   last,
                         "Springfield",      graphics, "100",   minutes};
  std::string text;
  // The last line gets its end too, so a case that wants it missing has to cut the bytes off
  // again.
  for (const std::string& l : lines) text += l + eol;
  return text;
}

// Expected values are what the reader leaves behind, not what the file says: minutes is the number
// after bounding, and user_name is first name, one space, last name.
struct DorinfoCase {
  const char* what;
  std::string text;
  int port;
  int ansi;
  int minutes;
  const char* user_name;
};

// An empty last name still brings its joining space, hence "CHER ". Of an escape sequence just the
// control byte is replaced, and the printable "[2J" stays. Numbers may have leading blanks, a sign
// and trailing text: " +12x" reads as 12.
const DorinfoCase dorinfo_cases[] = {
    {"COM2, ANSI, CR LF", dorinfo("COM2", "1", "45"), 2, 1, 45, "JOHN DOE"},
    {"local, no graphics, LF only",
     dorinfo("COM0", "0", "30", "JOHN", "DOE", "\n"), 0, 0, 30, "JOHN DOE"},
    {"empty last name", dorinfo("COM1", "1", "10", "CHER", ""), 1, 1, 10,
     "CHER "},
    {"control bytes become spaces",
     dorinfo("COM1", "1", "10", "JO\x1b[2JHN", "D\aOE"), 1, 1, 10,
     "JO [2JHN D OE"},
    {"blanks and sign before numbers", dorinfo("COM1", "  1", " +12x"), 1, 1,
     12, "JOHN DOE"},
    {"port and graphics 250 are values, not the query",
     dorinfo("COM250", "250", "20"), 250, 250, 20, "JOHN DOE"},
    {"CR-only line ends", dorinfo("COM1", "1", "60", "JOHN", "DOE", "\r"), 1, 1,
     60, "JOHN DOE"},
    {"last line without its end",
     dorinfo("COM1", "1", "33")
         .substr(0, dorinfo("COM1", "1", "33").size() - 2),
     1, 1, 33, "JOHN DOE"},
    // The minutes are held to a day either way, as DOOR32.SYS's are; the
    // 16-bit field once made 40000 a negative number.
    {"minutes above a day", dorinfo("COM1", "1", "40000"), 1, 1, 1440,
     "JOHN DOE"},
    {"minutes far above a day", dorinfo("COM1", "1", "99999999999"), 1, 1, 1440,
     "JOHN DOE"},
    {"negative minutes", dorinfo("COM1", "1", "-5"), 1, 1, 0, "JOHN DOE"},
};

TEST_F(DropFile, DorinfoCases) {
  for (const DorinfoCase& c : dorinfo_cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole test, not once for each row, so the state left by the previous
    // row is cleared here.
    door_reset();
    user_info_reset();
    write_file("DORINFO1.DEF", c.text);
    ASSERT_EQ(read_dorinfo("DORINFO1.DEF", &user_info), 0);
    EXPECT_EQ(door_ctl(DOOR_CTL_QUERY, CTL_COM_PORT), c.port);
    EXPECT_EQ(door_ctl(DOOR_CTL_QUERY, CTL_ANSI), c.ansi);
    // The end is stored as an absolute time in seconds: 45 minutes give T0 + 2700, and the one-day
    // bound gives T0 + 86400.
    EXPECT_EQ(time_end, T0 + c.minutes * 60);
    EXPECT_STREQ(user_info.user_name, c.user_name);
    EXPECT_STREQ(user_info.bbs_name, "Night Owl BBS");
    EXPECT_STREQ(user_info.sysop_name, "Sam Sysop");
  }
}

// Without a number of minutes the door cannot know the caller's time: the
// file is refused, with the line named, instead of read as 0 minutes.
TEST_F(DropFile, NoMinutesIsRefusedNamingTheLine) {
  const std::string whole = dorinfo("COM1", "1", "45");
  struct Case {
    const char* what;
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"empty", "DORINFO1.DEF", "", "line 12 (minutes) missing"},
      {"cut before line 12", "DORINFO1.DEF",
       "Night Owl BBS\r\nSam\r\nSysop\r\n", "line 12 (minutes) missing"},
      {"cut after line 11", "DORINFO1.DEF", whole.substr(0, whole.rfind("45")),
       "line 12 (minutes) missing"},
      {"empty line 12", "DORINFO1.DEF", dorinfo("COM1", "1", ""),
       "line 12 (minutes) not a number"},
      {"words on line 12", "DORINFO1.DEF", dorinfo("COM1", "1", "sixty"),
       "line 12 (minutes) not a number"},
      {"a sign alone", "DORINFO1.DEF", dorinfo("COM1", "1", " -"),
       "line 12 (minutes) not a number"},
      {"DOOR32.SYS cut before line 9", "DOOR32.SYS",
       "2\r\n7\r\n38400\r\nMystic\r\n5\r\nJane Public\r\njq\r\n30\r\n",
       "line 9 (minutes) missing"},
      {"DOOR32.SYS without a number on line 9", "DOOR32.SYS",
       "2\r\n7\r\n38400\r\nMystic\r\n5\r\nJane Public\r\njq\r\n30\r\n"
       "none\r\n1\r\n3\r\n",
       "line 9 (minutes) not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    door_reset();
    user_info_reset();
    write_file(c.name, c.text);
    EXPECT_EQ(read_dorinfo(c.name, &user_info), 1);
    EXPECT_STREQ(share_failure_reason(), c.reason);
    // Zero tells a refusal from a file that grants 0 minutes, which would set time_end to T0.
    EXPECT_EQ(time_end, 0);
    std::remove(c.name);
  }
}

TEST_F(DropFile, DorinfoFieldsAndMinutes) {
  write_file("DORINFO1.DEF", dorinfo("COM1", "1", "45"));
  // The path is cut at its first line feed.
  ASSERT_EQ(read_dorinfo("DORINFO1.DEF\nrest", &user_info), 0);
  EXPECT_STREQ(user_info.user_city, "Springfield");
  EXPECT_EQ(user_info.security, 100);
  EXPECT_EQ(minutes_left(), 45);
  // One second leaves 2699 of the 2700 seconds, and minutes_left counts whole minutes, so it drops
  // to 44 at once.
  clock_advance_ms(1000);
  EXPECT_EQ(minutes_left(), 44);
}

TEST_F(DropFile, LongNamesAreCutToTheirFields) {
  std::string first(150, 'f');
  std::string last(150, 'l');
  write_file("DORINFO1.DEF",
             dorinfo("COM1", "1", "5", first.c_str(), last.c_str()));
  ASSERT_EQ(read_dorinfo("DORINFO1.DEF", &user_info), 0);
  EXPECT_EQ(std::string(user_info.user_first), first.substr(0, 59));
  // The full name is joined from the first name already cut to 59 characters: 59, a space and 39
  // of the last name make 99.
  EXPECT_EQ(std::string(user_info.user_name),
            (first.substr(0, 59) + " " + last).substr(0, 99));
  // The line after the long ones is still read as its own line.
  EXPECT_STREQ(user_info.user_city, "Springfield");
}

TEST_F(DropFile, GarbageNamesCarryNoControlBytes) {
  // Eleven lines of every byte but the line ends, then the minutes.
  std::string garbage;
  for (int line = 0; line < 11; ++line) {
    for (int i = 0; i < 300; ++i) {
      // 131 is odd, so stepping by it modulo 256 meets all 256 values within the first 256 of the
      // 300 steps. Adding the line number makes each line start at a different byte.
      char c = static_cast<char>((i * 131 + line) & 0xff);
      garbage += c == '\n' || c == '\r' ? ' ' : c;
    }
    garbage += "\n";
  }
  write_file("DORINFO1.DEF", garbage + "9\n");
  ASSERT_EQ(read_dorinfo("DORINFO1.DEF", &user_info), 0);
  // Bytes from 128 up are allowed. The cast to unsigned keeps them from counting as negative, and
  // so below 32, where char is signed.
  for (const char* name : {user_info.bbs_name, user_info.user_name,
                           user_info.sysop_name, user_info.user_city})
    for (const char* p = name; *p; ++p)
      EXPECT_FALSE(static_cast<unsigned char>(*p) < 32 || *p == 127);
}

TEST_F(DropFile, MissingFile) {
  EXPECT_EQ(read_dorinfo("DORINFO1.DEF", &user_info), 1);
}

std::string door32(const char* comm, const char* software, const char* minutes,
                   const char* emulation, const char* handle = "Night Owl") {
  return std::string(comm) + "\r\n7\r\n38400\r\n" + software +
         "\r\n5\r\nJane Q Public\r\n" + handle + "\r\n30\r\n" + minutes +
         "\r\n" + emulation + "\r\n3\r\n";
}

struct Door32Case {
  const char* what;
  const char* file_name;
  std::string text;
  int port;
  int ansi;
  int minutes;
  int comm;
  int telnet;
};

// Telnet is expected for Mystic on a socket (type 2), but not for Synchronet on a socket, nor for
// Mystic on a serial or local link. Emulation 1 and 2 both give ANSI 255, whereas a DORINFO
// graphics digit is kept as it stands.
const Door32Case door32_cases[] = {
    {"telnet socket", "DOOR32.SYS", door32("2", "Mystic BBS", "75", "1"), 1,
     255, 75, DOOR32_TELNET, 1},
    {"raw socket, any case", "door32.sys",
     door32("2", "Synchronet BBS", "20", "0"), 1, 0, 20, DOOR32_TELNET, 0},
    {"serial, minutes bounded above", "Door32.Sys",
     door32("1", "Mystic BBS", "2000", "2"), 1, 255, 1440, DOOR32_SERIAL, 0},
    {"local, minutes bounded below", "DOOR32.SYS",
     door32("0", "Mystic BBS", "-3", "1"), 0, 255, 0, DOOR32_LOCAL, 0},
};

TEST_F(DropFile, Door32Cases) {
  for (const Door32Case& c : door32_cases) {
    SCOPED_TRACE(c.what);
    door_reset();
    user_info_reset();
    // From the second row on the directory already exists and the call fails, which does no harm,
    // so its result is not checked.
    mkdir("drop", 0777);
    // The directory in front shows that the format is recognised by the last part of the path, in
    // upper, lower or mixed case.
    std::string path = std::string("drop/") + c.file_name;
    write_file(path, c.text);
    ASSERT_EQ(read_dorinfo(path.c_str(), &user_info), 0);
    EXPECT_EQ(door_ctl(DOOR_CTL_QUERY, CTL_COM_PORT), c.port);
    EXPECT_EQ(door_ctl(DOOR_CTL_QUERY, CTL_ANSI), c.ansi);
    EXPECT_EQ(time_end, T0 + c.minutes * 60);
    EXPECT_EQ(door32_link.present, 1);
    EXPECT_EQ(door32_link.comm, c.comm);
    EXPECT_EQ(door32_link.handle, 7);
    EXPECT_EQ(door32_link.telnet, c.telnet);
    // The handle, as DORINFO files name the caller.
    EXPECT_STREQ(user_info.user_first, "Night");
    EXPECT_STREQ(user_info.user_last, "Owl");
    EXPECT_STREQ(user_info.user_name, "Night Owl");
    EXPECT_EQ(user_info.security, 30);
    std::remove(path.c_str());
  }
}

// The handle by default, the real name when the handle line is empty (or
// blank) or DOOR32_NAME REAL asks for it.
TEST_F(DropFile, Door32NameIsTheHandleUnlessTheSysopAsksForTheRealName) {
  // A one-word handle leaves the last name empty, and the joining space remains: "jq" becomes "jq
  // ".
  const struct {
    const char* handle;
    int real;
    const char* name;
  } cases[] = {
      {"Night Owl", 0, "Night Owl"},     {"jq", 0, "jq "},
      {"", 0, "Jane Q Public"},          {"   ", 0, "Jane Q Public"},
      {"Night Owl", 1, "Jane Q Public"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.handle) + (c.real ? " REAL" : ""));
    user_info_reset();
    settings.door32_real_name = static_cast<uint8_t>(c.real);
    write_file("DOOR32.SYS",
               door32("2", "Synchronet BBS", "20", "1", c.handle));
    ASSERT_EQ(read_dorinfo("DOOR32.SYS", &user_info), 0);
    EXPECT_STREQ(user_info.user_name, c.name);
  }
  // SetUp makes no call to settings_reset, so the flag is put back here for the tests that follow.
  settings.door32_real_name = 0;
}

TEST_F(DropFile, DorinfoIsNotMistakenForDoor32) {
  write_file("DOOR32.SYS.DEF", dorinfo("COM2", "1", "45"));
  ASSERT_EQ(read_dorinfo("DOOR32.SYS.DEF", &user_info), 0);
  EXPECT_EQ(door32_link.present, 0);
  EXPECT_EQ(door_ctl(DOOR_CTL_QUERY, CTL_COM_PORT), 2);
}

}  // namespace
