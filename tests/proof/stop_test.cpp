// Stop signals: end of input and SIGHUP, SIGTERM or SIGINT in the same
// instant, repeated, in remote and local use, and hang-up signals while the
// door's exit waits for the bank file another program holds.  The door must
// never die by the signal: it ends through its exit with code 1 and the
// caller's minutes written into the exit record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "proof/proof.h"

namespace {

using e2e::DoorFiles;
using e2e::DoorRun;

const int64_t START = e2e::utc_time(2026, 3, 10, 12, 0, 0);
constexpr int EOF_MARK = 0;  // in a way's steps: the caller's input ends

struct Way {
  const char* name;
  bool local;
  std::vector<int> steps;  // signals, or EOF_MARK, back to back
};

// The prompt text on whichever screen the caller has.
bool shows(const DoorRun& run, bool local, const std::string& text,
           size_t mark) {
  if (!local) return run.output().find(text, mark) != std::string::npos;
  for (int r = 1; r <= 24; r++)
    if (run.sysop_screen().find(r, text) != 0) return true;
  return false;
}

TEST(StopSignals, EndOfInputAndSignalsTogetherNeverKillTheDoor) {
  const Way ways[] = {
      {"end of input, SIGHUP", false, {EOF_MARK, SIGHUP}},
      {"SIGHUP, end of input", false, {SIGHUP, EOF_MARK}},
      {"SIGHUP twice", false, {SIGHUP, SIGHUP}},
      {"SIGHUP, SIGTERM, SIGINT", false, {SIGHUP, SIGTERM, SIGINT}},
      {"end of input, SIGTERM, SIGHUP", false, {EOF_MARK, SIGTERM, SIGHUP}},
      {"local use: SIGHUP", true, {SIGHUP}},
      {"local use: SIGHUP, SIGTERM", true, {SIGHUP, SIGTERM}},
  };
  int runs = 0;
  for (int round = 0; round < 3 * proof::scale(); round++) {
    for (const Way& w : ways) {
      SCOPED_TRACE(std::string(w.name) + ", round " + std::to_string(round));
      DoorRun run(START);
      DoorFiles files;
      if (w.local) files.port = 0;
      run.write_files(files);
      ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}, w.local
                                                  ? DoorRun::SYSOP_CONTROLLING
                                                  : DoorRun::SYSOP_NONE));
      ASSERT_TRUE(run.wait_until([&] {
        return shows(run, w.local, proof::MENU_PROMPT, 0);
      })) << run.stderr_text();
      pid_t pid = run.pid();
      ASSERT_GT(pid, 0);
      for (int step : w.steps) {
        if (step == EOF_MARK) {
          run.hang_up();
        } else {
          kill(pid, step);
        }
      }
      EXPECT_EQ(run.wait_exit(5000), 1) << "-1: killed by the signal";
      EXPECT_EQ(proof::exit_minutes_left(run.read_file("EXITINFO.BBS")), 60);
      EXPECT_FALSE(run.exists("HOLDDRAW.LOG")) << run.read_file("HOLDDRAW.LOG");
      runs++;
    }
  }
  std::printf("[ figures  ] stop signal runs %d, none killed\n", runs);
}

// Counts opens of a file by anyone, through inotify.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) inotify_add_watch(fd_, path.c_str(), IN_OPEN);
  }
  ~OpenWatch() {
    if (fd_ >= 0) close(fd_);
  }
  // True once the file has been opened again since the last call.
  bool wait_open(int timeout_ms) {
    struct pollfd p = {fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) != 1) return false;
    char buf[4096];
    while (read(fd_, buf, sizeof buf) > 0) {
    }
    return true;
  }

 private:
  int fd_ = -1;
};

struct BankCase {
  const char* name;
  bool local;
  const char* bank_type;  // BANK_TYPE value
  const char* file;
};

// A caller who leaves before an event has the surplus banked; the bank file
// is held by another program, and the hang-up signals come while the exit
// waits for it.  The exit goes on, without starting again, to its bound:
// once the holder lets go the minutes are banked and the record written.
TEST(StopSignals, DuringTheBankWaitTheExitGoesOnAndWritesTheRecord) {
  const BankCase cases[] = {
      {"ORV bank, remote", false, "ORV", "ORV-BANK.EXT"},
      {"ORV bank, local use", true, "ORV", "ORV-BANK.EXT"},
      {"THE_BANK, remote", false, "THE_BANK", "THEBANK.EXT"},
  };
  for (const BankCase& c : cases) {
    SCOPED_TRACE(c.name);
    DoorRun run(START);
    DoorFiles files;
    if (c.local) files.port = 0;
    files.event_in = 30;  // 60 minutes left: 30 go to the bank
    run.write_files(files);
    std::string cfg = run.read_file("HOLDDRAW.CFG");
    cfg.replace(cfg.find("BANK_TYPE NONE"), 14,
                std::string("BANK_TYPE ") + c.bank_type);
    run.write_file("HOLDDRAW.CFG", cfg);
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}, c.local ? DoorRun::SYSOP_CONTROLLING
                                                    : DoorRun::SYSOP_NONE));
    // The test holds the file itself, opened after the door started so
    // that the door inherits nothing of it.
    std::string bank = run.path(c.file);
    int denied = 0;
    FILE* held = share_open(bank.c_str(), "wb", SHARE_DENY_ALL, &denied);
    ASSERT_NE(held, nullptr);
    OpenWatch opens(bank);
    auto keys = [&](const std::string& k) {
      if (c.local) {
        run.sysop_send(k);
      } else {
        run.send(k);
      }
    };
    ASSERT_TRUE(run.wait_until([&] {
      return shows(run, c.local, proof::MENU_PROMPT, 0);
    })) << run.stderr_text();
    keys("qy");
    ASSERT_TRUE(run.wait_until([&] {
      return shows(run, c.local, "30 minutes placed in bank", 0);
    })) << run.screen().dump();
    pid_t pid = run.pid();
    ASSERT_GT(pid, 0);
    keys("x");
    ASSERT_TRUE(opens.wait_open(10000)) << "the door tries the bank file";
    if (!c.local) run.hang_up();
    for (int sig : {SIGHUP, SIGHUP, SIGTERM}) kill(pid, sig);
    ASSERT_TRUE(opens.wait_open(10000)) << "and goes on trying";
    std::fclose(held);
    EXPECT_EQ(run.wait_exit(10000), 1) << "-1: killed by the signal";
    EXPECT_EQ(proof::exit_minutes_left(run.read_file("EXITINFO.BBS")), 30);
    std::string banked = run.read_file(c.file);
    if (std::string(c.bank_type) == "ORV") {
      ASSERT_EQ(banked.size(), sizeof(BankRecord));
      BankRecord r;
      std::memcpy(&r, banked.data(), sizeof r);
      EXPECT_EQ(proof::num(r.minutes), 30);
    } else {
      EXPECT_EQ(banked, "Test Caller:30\r\n");
    }
    EXPECT_FALSE(run.exists("HOLDDRAW.LOG")) << run.read_file("HOLDDRAW.LOG");
  }
}

}  // namespace
