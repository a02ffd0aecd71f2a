// The error log shared by every node: many doors failing at the same
// instant each end with code 5 and each line reaches HOLDDRAW.LOG whole,
// also while one node holds the log for a moment.  The doors here are
// child processes of the test, each calling log_error as a node would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "app/app.h"
#include "door/door.h"
#include "platform/platform.h"
#include "proof/proof.h"

namespace {

constexpr int CHILDREN = 24;

// In a child: waits for the start byte, then fails with its own message.
[[noreturn]] void fail_when_told(const std::string& dir, int gate, int n) {
  if (chdir(dir.c_str()) != 0) _exit(99);
  door_reset();
  console_init(80, 25);
  std::snprintf(id_product, sizeof id_product, "holddraw");
  std::snprintf(id_version, sizeof id_version, "1.0");
  if (freopen("/dev/null", "w", stderr) == nullptr) _exit(98);
  char go;
  if (read(gate, &go, 1) != 1) _exit(97);
  log_error(LOG_FATAL, "HOLDDRAW.LOG", "Node %d failed at once.", n);
}

TEST(ErrorLog, NodesFailingTogetherAllLogAndEndWithFive) {
  const int rounds = 3 * proof::scale();
  int lines_total = 0;
  for (int round = 0; round < rounds; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    proof::TempDir dir;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> kids;
    for (int n = 0; n < CHILDREN; n++) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) fail_when_told(dir.path(), gate[0], n);
      kids.push_back(pid);
    }
    // In odd rounds another node holds the log for a moment first (taken
    // after the fork, so the children do not share its lock).
    FILE* held = nullptr;
    if (round % 2) {
      int denied = 0;
      held = share_open(dir.file("HOLDDRAW.LOG").c_str(), "at", SHARE_DENY_ALL,
                        &denied);
      ASSERT_NE(held, nullptr);
    }
    close(gate[0]);
    std::string go(CHILDREN, 'g');
    ASSERT_EQ(write(gate[1], go.data(), go.size()),
              static_cast<ssize_t>(go.size()));
    close(gate[1]);
    if (held != nullptr) {
      usleep(300 * 1000);
      std::fclose(held);
    }
    for (pid_t pid : kids) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 5) << "a node could not log";
    }
    std::string log = proof::slurp(dir.file("HOLDDRAW.LOG"));
    std::set<int> nodes;
    size_t at = 0;
    int lines = 0;
    for (size_t end; (end = log.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
      std::string line = log.substr(at, end - at);
      int n = -1;
      size_t text = line.find("    Node ");
      ASSERT_NE(text, std::string::npos) << line;
      ASSERT_EQ(
          std::sscanf(line.c_str() + text, " Node %d failed at once.", &n), 1)
          << line;
      nodes.insert(n);
      lines++;
    }
    EXPECT_EQ(at, log.size()) << "a line was cut";
    EXPECT_EQ(lines, CHILDREN);
    EXPECT_EQ(nodes.size(), static_cast<size_t>(CHILDREN));
    lines_total += lines;
  }
  std::printf("[ figures  ] error log: %d nodes failing together, %d lines\n",
              CHILDREN * rounds, lines_total);
}

}  // namespace
