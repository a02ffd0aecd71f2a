// A host that runs the door under a pty and stops reading it the moment the
// door's process ends (as WWIV's chains do): with --stdio the door's last
// screen, and a fatal start-up line, still arrive whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/door_run.h"

namespace {

class PtyHost {
 public:
  // Starts the door in dir with its standard input, output and error on
  // one pty; late: the host reads only every 20 ms and stops at the end.
  bool start(const std::string& dir, const std::vector<std::string>& args) {
    int slave = -1;
    struct winsize ws = {};
    ws.ws_row = 24;
    ws.ws_col = 80;
    if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      if (slave > 2) close(slave);
      close(master_);
      if (chdir(dir.c_str()) != 0) _exit(99);
      setenv("TZ", "UTC", 1);
      std::vector<std::string> a = {HOLDDRAW_BINARY};
      a.insert(a.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& s : a) argv.push_back(s.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(98);
    }
    close(slave);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    return true;
  }
  ~PtyHost() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  void send(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) < 0) ADD_FAILURE();
  }
  // Reads what is there now.
  void read_now() {
    char buf[4096];
    ssize_t n;
    while ((n = read(master_, buf, sizeof buf)) > 0)
      out_.append(buf, static_cast<size_t>(n));
  }
  bool wait_for(const std::string& text, size_t from, int timeout_ms = 10000) {
    for (int waited = 0; waited < timeout_ms; waited += 20) {
      read_now();
      if (out_.find(text, from) != std::string::npos) return true;
      usleep(20000);
    }
    return false;
  }
  // The late host: looks at the process first, reads only while it runs.
  int read_until_the_end(int timeout_ms = 15000) {
    for (int waited = 0; waited < timeout_ms; waited += 20) {
      usleep(20000);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      read_now();
    }
    return -1;
  }
  const std::string& output() const { return out_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string out_;
};

TEST(StdioPty, TheLastScreenArrivesWholeAtAHostThatStopsReadingAtTheEnd) {
  e2e::DoorRun files(e2e::utc_time(2026, 3, 10, 12, 0, 0));
  files.write_files(e2e::DoorFiles{});
  PtyHost host;
  ASSERT_TRUE(host.start(files.dir(), {"HOLDDRAW.CFG", "--stdio"}));
  ASSERT_TRUE(host.wait_for(e2e::MENU_PROMPT, 0)) << host.output();
  size_t mark = host.output().size();
  host.send("q");
  ASSERT_TRUE(host.wait_for("Really Quit", mark)) << host.output();
  host.send("y");
  EXPECT_EQ(host.read_until_the_end(), 1);
  const std::string& out = host.output();
  // Everything the door wrote arrived: the ending a plain reader sees too.
  PtyHost full;
  ASSERT_TRUE(full.start(files.dir(), {"HOLDDRAW.CFG", "--stdio"}));
  ASSERT_TRUE(full.wait_for(e2e::MENU_PROMPT, 0));
  size_t full_mark = full.output().size();
  full.send("q");
  ASSERT_TRUE(full.wait_for("Really Quit", full_mark));
  full.send("y");
  EXPECT_EQ(full.read_until_the_end(), 1);
  usleep(100000);
  full.read_now();  // this reader takes what was left as well
  std::string tail = full.output().substr(full.output().size() - 40);
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(StdioPty, AFatalStartUpLineArrivesWholeAndWithoutPaths) {
  e2e::DoorRun files(e2e::utc_time(2026, 3, 10, 12, 0, 0));
  PtyHost host;
  ASSERT_TRUE(
      host.start(files.dir(), {"/no/such/dir/HOLDDRAW.CFG", "--stdio"}));
  EXPECT_EQ(host.read_until_the_end(), 5);
  EXPECT_NE(host.output().find(
                "HoldDraw: cannot start; the sysop's HOLDDRAW.LOG says why"),
            std::string::npos)
      << host.output();
  EXPECT_EQ(host.output().find("/no/such/dir"), std::string::npos);
  EXPECT_NE(files.read_file("HOLDDRAW.LOG").find("/no/such/dir/HOLDDRAW.CFG"),
            std::string::npos);
}

// A --sysop-tty that cannot be opened leaves the caller playing, and the
// sysop's log says why.
TEST(StdioPty, ANamedSysopTerminalThatCannotBeOpenedIsLogged) {
  e2e::DoorRun files(e2e::utc_time(2026, 3, 10, 12, 0, 0));
  files.write_files(e2e::DoorFiles{});
  PtyHost host;
  ASSERT_TRUE(host.start(files.dir(), {"HOLDDRAW.CFG", "--stdio", "--sysop-tty",
                                       "/nonexistent/pts/9"}));
  ASSERT_TRUE(host.wait_for(e2e::MENU_PROMPT, 0)) << host.output();
  host.send("q");
  ASSERT_TRUE(host.wait_for("Really Quit", 0)) << host.output();
  host.send("y");
  EXPECT_EQ(host.read_until_the_end(), 1);
  EXPECT_NE(files.read_file("HOLDDRAW.LOG")
                .find("No local screen (--sysop-tty /nonexistent/pts/9): "
                      "/nonexistent/pts/9: No such file or directory."),
            std::string::npos)
      << files.read_file("HOLDDRAW.LOG");
}

// Standard input/output that is /dev/null (a BBS that hands the door its
// own, with a drop file that names no socket) is no caller: the door ends
// at once and says so, instead of leaving as if the caller had hung up.
TEST(StdioPty, DevNullIsNoCallersLine) {
  e2e::DoorRun files(e2e::utc_time(2026, 3, 10, 12, 0, 0));
  files.write_files(e2e::DoorFiles{});
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    int err = open((files.dir() + "/stderr.txt").c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    setsid();
    if (chdir(files.dir().c_str()) != 0) _exit(99);
    execl(HOLDDRAW_BINARY, HOLDDRAW_BINARY, "HOLDDRAW.CFG", "--stdio",
          static_cast<char*>(nullptr));
    _exit(98);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
  EXPECT_NE(files.read_file("HOLDDRAW.LOG").find("No Fossil Driver Installed."),
            std::string::npos);
  EXPECT_NE(files.stderr_text().find("is /dev/null, not the caller's line"),
            std::string::npos)
      << files.stderr_text();
}

}  // namespace
