// Two nodes handing surplus minutes to the door's own time bank when it has
// no file yet: the door creates ORV-BANK.EXT and, before it holds its
// locks, another node writes its record into the new file.  The door must
// add its record beside that one, not empty the file first.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "bbs/bbs.h"
#include "platform/platform.h"
#include "proof/proof.h"

namespace {

using e2e::DoorFiles;
using e2e::DoorRun;

const int64_t START = e2e::utc_time(2026, 3, 10, 12, 0, 0);

TEST(BankFile, ARecordWrittenWhileTheCreatorLocksStays) {
  DoorRun run(START);
  run.preload(HOLDDRAW_BANK_CREATE_STALL);
  DoorFiles files;
  files.event_in = 30;  // 60 minutes left: 30 go to the bank
  run.write_files(files);
  std::string cfg = run.read_file("HOLDDRAW.CFG");
  cfg.replace(cfg.find("BANK_TYPE NONE"), 14, "BANK_TYPE ORV");
  run.write_file("HOLDDRAW.CFG", cfg);
  const std::string bank = run.path("ORV-BANK.EXT");
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
  ASSERT_TRUE(run.wait_output(proof::MENU_PROMPT, 0)) << run.stderr_text();
  ASSERT_TRUE(run.send_wait("qy", "30 minutes placed in bank"));
  run.send("x");
  // The door has made the file and waits a second before it locks it.
  struct stat st {};
  ASSERT_TRUE(
      run.wait_until([&] { return stat(bank.c_str(), &st) == 0; }, 10000));
  BankRecord other;
  std::memset(&other, 0, sizeof other);
  other.used = 1;
  std::snprintf(other.user_name, sizeof other.user_name, "OTHER NODE");
  other.minutes = 7;
  std::string dir = run.dir() + "/";
  ASSERT_EQ(deposit_bank_record(&other, dir.c_str()), 0);
  EXPECT_EQ(run.wait_exit(), 1) << run.read_file("HOLDDRAW.LOG");

  std::string banked = run.read_file("ORV-BANK.EXT");
  ASSERT_EQ(banked.size(), 2 * sizeof(BankRecord));
  BankRecord first, second;
  std::memcpy(&first, banked.data(), sizeof first);
  std::memcpy(&second, banked.data() + sizeof first, sizeof second);
  EXPECT_STREQ(first.user_name, "OTHER NODE");
  EXPECT_EQ(proof::num(first.minutes), 7);
  EXPECT_STREQ(second.user_name, "Test Caller");
  EXPECT_EQ(proof::num(second.minutes), 30);
}

}  // namespace
