// The time-bank files: where a record lands in ORV-BANK.EXT, what it
// holds, two nodes depositing at once, and the give-up while held.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/app.h"
#include "bbs/bbs.h"
#include "bbs/bbs_fixture.h"
#include "door/door.h"
#include "platform/platform.h"

using bbs_test::FileHolder;
using bbs_test::read_file;
using bbs_test::ScratchDir;
using bbs_test::write_file;

namespace {

// Deposits minutes in the two kinds of bank file and checks the resulting bytes, return codes and
// log text. Some tests hand a BankRecord straight to deposit_bank_record; others set settings and
// user_info and go through hand_over_surplus, which picks the file by bank_type. The fixture makes
// a scratch directory current and starts a fake clock at T0, so time stamps and retry windows can
// be checked exactly. The last test goes back to the real clock and forks two writers on one file.
constexpr int64_t T0 = 1773151509;
// Bytes per record, as the checks below take them apart: in-use flag at 0, name at 1, two bytes of
// minutes at 51, product at 53, time at 73 and 128 more bytes from 77, since 77 + 128 = 205.
constexpr size_t REC = 205;

// Builds a record from raw offsets, without BankRecord, so that a changed struct layout shows up.
// One byte of minutes is written, which suits the small values used here.
std::string stored(const char* name, int minutes) {
  std::string r(REC, '\0');
  r[0] = 1;
  std::memcpy(&r[1], name, std::strlen(name));
  r[51] = static_cast<char>(minutes);
  return r;
}

// Clears the record first so that no stray bytes reach the file. The time stays 0 here; the
// deposit puts it in.
BankRecord record_for(const char* name, int minutes) {
  BankRecord r;
  std::memset(&r, 0, sizeof r);
  r.used = 1;
  std::snprintf(r.user_name, sizeof r.user_name, "%s", name);
  r.minutes = static_cast<int16_t>(minutes);
  std::snprintf(r.product, sizeof r.product, "holddraw");
  return r;
}

class Bank : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first because the mkdir below is relative and would otherwise work in whatever
    // directory the test was started from.
    ASSERT_FALSE(dir_.path().empty());
    clock_use_fake(T0);
    mkdir("bank", 0777);
  }
  void TearDown() override { clock_use_real(); }
  ScratchDir dir_;
};

// The first record whose flag is 0 is reused; without one, the new record goes to the very end,
// even when the file stops in mid-record: 205 + 100 puts it at 305.
TEST_F(Bank, WhereTheRecordLands) {
  struct Case {
    const char* what;
    std::string before;
    size_t offset;
  };
  const Case cases[] = {
      {"new file", "", 0},
      {"free second slot",
       stored("A", 1) + std::string(REC, '\0') + stored("C", 3), REC},
      {"no free slot", stored("A", 1) + stored("B", 2) + stored("C", 3),
       3 * REC},
      {"partial last record", stored("A", 1) + std::string(100, '\0'),
       REC + 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("bank/ORV-BANK.EXT");
    if (!c.before.empty()) write_file("bank/ORV-BANK.EXT", c.before);
    BankRecord r = record_for("JOHN DOE", 12);
    ASSERT_EQ(deposit_bank_record(&r, "bank/"), 0);
    std::string after = read_file("bank/ORV-BANK.EXT");
    // substr throws when its start lies past the end, so a short file has to stop the test here.
    ASSERT_GE(after.size(), c.offset + REC);
    EXPECT_EQ(after.substr(0, c.offset), c.before.substr(0, c.offset));
    std::string rec = after.substr(c.offset, REC);
    EXPECT_EQ(rec[0], 1);
    EXPECT_STREQ(rec.c_str() + 1, "JOHN DOE");
    EXPECT_EQ(rec[51], 12);
    EXPECT_STREQ(rec.c_str() + 53, "holddraw");
    // Copied out because offset 73 is not aligned for an int32_t. T0 fits in 32 bits, so the stamp
    // can compare equal.
    int32_t when;
    std::memcpy(&when, rec.data() + 73, 4);
    EXPECT_EQ(when, T0);
    if (c.offset + REC < c.before.size()) {
      EXPECT_EQ(after.substr(c.offset + REC), c.before.substr(c.offset + REC));
    }
  }
}

TEST_F(Bank, HandOverFillsTheRecord) {
  settings_reset();
  user_info_reset();
  settings.bank_type = BANK_ORV;
  std::snprintf(settings.bank_path, sizeof settings.bank_path, "bank/");
  std::string long_name(70, 'n');
  std::snprintf(user_info.user_name, sizeof user_info.user_name, "%s",
                long_name.c_str());
  std::snprintf(id_product, sizeof id_product, "%s",
                "holddraw with a long product name");
  // Even 0 minutes writes a record. The 70-letter name is cut to 49 characters and the product to
  // 19, each leaving room for a closing zero before the next field, at 51 and 73.
  hand_over_surplus(0);
  std::string rec = read_file("bank/ORV-BANK.EXT");
  ASSERT_EQ(rec.size(), REC);
  EXPECT_EQ(std::string(rec.c_str() + 1), long_name.substr(0, 49));
  EXPECT_EQ(rec[51], 0);
  EXPECT_EQ(rec[52], 0);
  EXPECT_EQ(std::string(rec.c_str() + 53), "holddraw with a lon");
  EXPECT_EQ(rec.substr(77), std::string(128, '\0'));
}

TEST_F(Bank, NoBankWritesNothing) {
  settings_reset();
  settings.bank_type = BANK_NONE;
  hand_over_surplus(12);
  EXPECT_FALSE(bbs_test::file_exists("ORV-BANK.EXT"));
  EXPECT_FALSE(bbs_test::file_exists("THEBANK.EXT"));
}

TEST_F(Bank, OutsideBankLinesAppend) {
  settings_reset();
  user_info_reset();
  settings.bank_type = BANK_THE_BANK;
  std::snprintf(settings.bank_path, sizeof settings.bank_path, "bank/");
  std::snprintf(user_info.user_name, sizeof user_info.user_name, "JOHN DOE");
  write_file("bank/THEBANK.EXT", "ANN:3\r\n");
  // Each call adds its own line after what is there, also for 0 minutes; the two amounts are not
  // merged.
  hand_over_surplus(12);
  hand_over_surplus(0);
  EXPECT_EQ(read_file("bank/THEBANK.EXT"),
            "ANN:3\r\nJOHN DOE:12\r\nJOHN DOE:0\r\n");
}

TEST_F(Bank, HeldFileGivesUpAfterTheWindow) {
  write_file("bank/ORV-BANK.EXT", stored("A", 1));
  FileHolder other([] {
    return share_open("bank/ORV-BANK.EXT", "r+b", SHARE_DENY_WRITE, nullptr);
  });
  ASSERT_TRUE(other.held());
  BankRecord r = record_for("JOHN DOE", 5);
  int64_t start = clock_monotonic_ms();
  EXPECT_EQ(deposit_bank_record(&r, "bank/"), EACCES);
  // Anything from 24950 to 25050 milliseconds on the fake clock passes.
  EXPECT_NEAR(clock_monotonic_ms() - start,
              bbs_test::DOCUMENTED_RETRY_WINDOW_MS,
              bbs_test::RETRY_WINDOW_TOLERANCE_MS);
  EXPECT_EQ(read_file("bank/ORV-BANK.EXT"), stored("A", 1));
  EXPECT_NE(deposit_bank_record(&r, "no-dir/"), 0);
}

// A FIFO or a device in the bank file's place is no bank file: refused at
// once, never read or waited on.
TEST_F(Bank, AFifoOrADeviceIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo("bank/ORV-BANK.EXT", 0666), 0);
  BankRecord r = record_for("JOHN DOE", 5);
  int64_t start = clock_monotonic_ms();
  EXPECT_NE(deposit_bank_record(&r, "bank/"), 0);
  ASSERT_EQ(mkdir("dev", 0777), 0);
  ASSERT_EQ(symlink("/dev/zero", "dev/ORV-BANK.EXT"), 0);
  EXPECT_NE(deposit_bank_record(&r, "dev/"), 0);
  // No tolerance here: a retry pause would have moved the fake clock.
  EXPECT_EQ(clock_monotonic_ms(), start) << "waited";

  // The bank's directory is the current one, so both the path and the
  // bare name are the FIFO.
  ASSERT_EQ(mkfifo("THEBANK.EXT", 0666), 0);
  // The failure ends the process with code 5, so it runs in a child; the log it leaves in the
  // shared directory is read afterwards.
  bbs_test::ChildResult c = bbs_test::run_child([] {
    settings_reset();
    settings.bank_type = BANK_THE_BANK;
    std::snprintf(settings.bank_path, sizeof settings.bank_path, "./");
    hand_over_surplus(12);
  });
  EXPECT_EQ(c.exit_code, 5);
  EXPECT_EQ(bbs_test::last_log_message("HOLDDRAW.LOG"),
            "Unable to Open External Banking File");
}

TEST_F(Bank, TwoNodesDepositingAtOnceLoseNothing) {
  clock_use_real();
  constexpr int EACH = 25;
  auto node = [](const char* name) {
    return [name] {
      for (int i = 0; i < EACH; ++i) {
        BankRecord r = record_for(name, i);
        if (deposit_bank_record(&r, "bank/") != 0) _exit(3);
      }
    };
  };
  // Output still in the buffers would otherwise be copied into both children.
  std::fflush(nullptr);
  pid_t a = fork();
  if (a == 0) {
    node("NODE ONE")();
    // A child must leave here, or it would run on through the rest of the test and the teardown
    // that removes the directory both nodes share.
    _exit(0);
  }
  pid_t b = fork();
  if (b == 0) {
    node("NODE TWO")();
    _exit(0);
  }
  int sa = -1, sb = -1;
  waitpid(a, &sa, 0);
  waitpid(b, &sb, 0);
  EXPECT_EQ(sa, 0);
  EXPECT_EQ(sb, 0);
  std::string all = read_file("bank/ORV-BANK.EXT");
  // 2 * 25 * 205 = 10250 bytes; a record written over another would leave the file shorter.
  ASSERT_EQ(all.size(), 2 * EACH * REC);
  int one = 0, two = 0;
  for (size_t at = 0; at < all.size(); at += REC) {
    std::string name(all.c_str() + at + 1);
    one += name == "NODE ONE";
    two += name == "NODE TWO";
  }
  EXPECT_EQ(one, EACH);
  EXPECT_EQ(two, EACH);
}

}  // namespace
