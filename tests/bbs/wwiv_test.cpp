// WWIV's user list: the caller's extra time changed in place by exactly
// the session's seconds, in a user.lst of several records built here from
// WWIV's layout, and nothing written at all when any check fails.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "bbs/bbs.h"
#include "bbs/bbs_fixture.h"
#include "door/door.h"
#include "platform/platform.h"
#include "records/records.h"

namespace {

// One record: the name at 0, the extra time at 872, the other bytes a
// pattern of the record's own so a stray write shows.
std::string wwiv_record(int user, const char* name, float extratime) {
  std::string r(WWIV_RECORD_SIZE, '\0');
  for (int i = 0; i < WWIV_RECORD_SIZE; ++i)
    r[i] = static_cast<char>((user * 37 + i * 11) & 0xff);
  std::memset(r.data(), 0, WWIV_NAME_SIZE);
  std::memcpy(r.data(), name, std::strlen(name));
  std::memcpy(r.data() + WWIV_EXTRATIME_AT, &extratime, 4);
  return r;
}

// Users 0 (unused) to 3; user 2 is the caller.
std::string user_list(float caller_time) {
  return wwiv_record(0, "", 0) + wwiv_record(1, "SYSOP", 120) +
         wwiv_record(2, "ALICE", caller_time) + wwiv_record(3, "BOB", 60);
}

float extratime_of(const std::string& list, int user) {
  float f;
  std::memcpy(&f, list.data() + user * WWIV_RECORD_SIZE + WWIV_EXTRATIME_AT, 4);
  return f;
}

class WwivUser : public ::testing::Test {
 protected:
  void SetUp() override {
    door_reset();
    settings_reset();
    user_info_reset();
    exit_record_reset();
    std::snprintf(user_info.user_name, sizeof user_info.user_name, "%s",
                  "Alice ");  // an alias from dorinfo1.def: empty line 8
    bbs_test::write_file("chain.txt", "2\r\nALICE\r\n");
  }
  bbs_test::ScratchDir dir;
};

TEST_F(WwivUser, TheCallersExtraTimeMovesByTheNetSecondsAndNothingElse) {
  for (int32_t seconds : {600, -900, -17 * 60, 1, 0}) {
    SCOPED_TRACE(seconds);
    std::string before = user_list(300.5f);
    bbs_test::write_file("user.lst", before);
    time_adjusted = seconds;
    ASSERT_EQ(write_wwiv_time("user.lst", "chain.txt"), 0) << wwiv_time_error();
    std::string after = bbs_test::read_file("user.lst");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(extratime_of(after, 2), 300.5f + static_cast<float>(seconds));
    // Every other byte, the neighbours' records whole, as it was.
    size_t field = 2 * WWIV_RECORD_SIZE + WWIV_EXTRATIME_AT;
    EXPECT_EQ(after.substr(0, field), before.substr(0, field));
    EXPECT_EQ(after.substr(field + 4), before.substr(field + 4));
  }
}

TEST_F(WwivUser, AnyFailedCheckWritesNothingAndSaysWhy) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    std::string list;
    std::string chain;
    const char* reason;  // a piece of the line logged
  } cases[] = {
      {"wrong name", user_list(0).replace(2 * WWIV_RECORD_SIZE, 7, "MALLORY"),
       "2\r\n", "holds \"MALLORY\""},
      {"name not terminated",
       user_list(0).replace(2 * WWIV_RECORD_SIZE, WWIV_NAME_SIZE,
                            std::string(WWIV_NAME_SIZE, 'A')),
       "2\r\n", "not terminated"},
      {"short file", user_list(0).substr(0, 2 * WWIV_RECORD_SIZE + 900),
       "2\r\n", "cut short (900 of 1024 bytes)"},
      {"record past the end", user_list(0), "4\r\n", "holds no user 4"},
      {"NaN field", user_list(nan), "2\r\n", "is no number"},
      {"infinite field", user_list(std::numeric_limits<float>::infinity()),
       "2\r\n", "is no number"},
      {"user number 0", user_list(0), "0\r\n", "no user number"},
      {"no number", user_list(0), "ALICE\r\n", "no user number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bbs_test::write_file("user.lst", c.list);
    bbs_test::write_file("chain.txt", c.chain);
    time_adjusted = -600;
    EXPECT_EQ(write_wwiv_time("user.lst", "chain.txt"), 1);
    EXPECT_EQ(bbs_test::read_file("user.lst"), c.list);
    EXPECT_NE(std::string(wwiv_time_error()).find(c.reason), std::string::npos)
        << wwiv_time_error();
    EXPECT_EQ(
        std::string(wwiv_time_error()).rfind("WWIV time not changed: ", 0), 0u);
  }
}

// A fatal ending makes the change through the fatal path once the caller's
// time is known, never before it, and never a second time after the
// door's own write (a fatal error later in the ending).
TEST_F(WwivUser, AFatalEndingChangesTheTimeOnceAndOnlyOnceTheTimeIsKnown) {
  const struct {
    const char* what;
    bool time_known;
    bool written_first;  // the door's own write before the fatal error
    float change;
  } cases[] = {
      {"fatal before the caller's time is known", false, false, 0},
      {"fatal once it is known", true, false, -300},
      {"fatal after the door's own write", true, true, -300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bbs_test::write_file("user.lst", user_list(300.5f));
    bbs_test::ChildResult r = bbs_test::run_child([&c] {
      std::snprintf(settings.wwiv_user_path, sizeof settings.wwiv_user_path,
                    "%s", "user.lst");
      std::snprintf(settings.wwiv_chain_path, sizeof settings.wwiv_chain_path,
                    "%s", "chain.txt");
      settings.no_exitinfo = 1;
      time_adjusted = -300;
      if (c.time_known) {
        ASSERT_EQ(read_exitinfo(""), 0);
      }
      if (c.written_first) {
        ASSERT_EQ(
            write_wwiv_time(settings.wwiv_user_path, settings.wwiv_chain_path),
            0);
      }
      log_error(LOG_FATAL, "HOLDDRAW.LOG", "Can't Open HOLDDRAW.DAT file");
    });
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_EQ(extratime_of(bbs_test::read_file("user.lst"), 2),
              300.5f + c.change);
  }
}

TEST_F(WwivUser, BothSettingsOrNeither) {
  bbs_test::write_file("user.lst", user_list(0));
  time_adjusted = 60;
  EXPECT_EQ(write_wwiv_time("", ""), 0);
  EXPECT_EQ(write_wwiv_time("user.lst", ""), 1);
  EXPECT_NE(std::string(wwiv_time_error()).find("--wwiv-chain"),
            std::string::npos);
  EXPECT_EQ(write_wwiv_time("", "chain.txt"), 1);
  EXPECT_NE(std::string(wwiv_time_error()).find("WWIV_USER_FILE"),
            std::string::npos);
  EXPECT_EQ(write_wwiv_time("missing.lst", "chain.txt"), 1);
  EXPECT_NE(std::string(wwiv_time_error()).find("can't open missing.lst"),
            std::string::npos);
  EXPECT_EQ(bbs_test::read_file("user.lst"), user_list(0));
}

TEST(WwivChain, LineOneIsTheUserNumber) {
  const struct {
    const char* line;
    int ok;
    int32_t number;
  } cases[] = {
      {"1", 1, 1},   {"  42 \r", 1, 42}, {"9999999", 1, 9999999},
      {"0", 0, 0},   {"", 0, 0},         {"-3", 0, 0},
      {"12a", 0, 0}, {"10000000", 0, 0}, {"123456789012", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    int32_t n = -1;
    EXPECT_EQ(wwiv_chain_user(c.line, std::strlen(c.line), &n) == 0, c.ok == 1);
    if (c.ok) {
      EXPECT_EQ(n, c.number);
    }
  }
}

TEST(CallerNames, CaseAndTrailingBlanksAreIgnored) {
  EXPECT_TRUE(caller_names_match("ALICE", "Alice "));
  EXPECT_TRUE(caller_names_match("ALICE  ", "alice"));
  EXPECT_TRUE(caller_names_match("", "  "));
  EXPECT_FALSE(caller_names_match("ALICE", " Alice"));
  EXPECT_FALSE(caller_names_match("ALICE", "ALICEB"));
  EXPECT_FALSE(caller_names_match("AL ICE", "ALICE"));
}

}  // namespace
