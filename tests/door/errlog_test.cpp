// The error log, run in child processes: the exact line in DOS text mode,
// appending, the exit codes 5 and 10, the sysop's text on standard error
// without a console, and the driver released only for fatal errors; and
// every message the door's sources can log listed in the manual page.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "door/door.h"
#include "door_fixture.h"
#include "platform/platform.h"
#include "platform/worker_fixture.h"

namespace {

std::string read_file(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  std::string s;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

class ErrlogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/holddraw-errlog-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    door_reset();
    console_init(80, 25);
    snprintf(id_product, sizeof(id_product), "holddraw");
    snprintf(id_version, sizeof(id_version), "1.0");
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    clock_use_real();
  }
  std::string dir_;
};

// In the child: into the temp dir, the clock at t, then the error.
void fail_at(const std::string& dir, int64_t t, int kind, const char* name) {
  platform_set_exit_hook(report_exit);
  if (chdir(dir.c_str()) != 0) _exit(99);
  clock_use_fake(t);
  log_error(kind, name, "Can't Open DORINFO file %s.", "/bbs/DORINFO1.DEF");
}

constexpr int64_t JULY_2005 = 1120399509;  // 2005-07-03 14:05:09 UTC
constexpr int64_t JULY_1995 = 804780309;   // 1995-07-03 14:05:09 UTC

TEST_F(ErrlogTest, FatalErrorLogsShowsReleasesAndEndsWith5) {
  EXPECT_EXIT(fail_at(dir_, JULY_2005, LOG_FATAL, "HOLDDRAW.LOG"),
              testing::ExitedWithCode(5),
              "^holddraw V1.0 Error :\nCan't Open DORINFO file "
              "/bbs/DORINFO1.DEF.\nexit=5 .*deinit=1 peeks=0 local=[0-9]+\n$");
  EXPECT_EQ(read_file(dir_ + "/HOLDDRAW.LOG"),
            "14:05:09 03-07-2005    Can't Open DORINFO file "
            "/bbs/DORINFO1.DEF.\r\n");
}

TEST_F(ErrlogTest, MissingDriverLogsWithoutTouchingDriverOrScreen) {
  EXPECT_EXIT(fail_at(dir_, JULY_1995, LOG_NO_DRIVER, "HOLDDRAW.LOG"),
              testing::ExitedWithCode(5),
              "^exit=5 .*deinit=0 peeks=0 local=[0-9]+\n$");
  // A second error appends.
  EXPECT_EXIT(fail_at(dir_, JULY_2005 + 3600, LOG_FATAL, "HOLDDRAW.LOG"),
              testing::ExitedWithCode(5), "deinit=1");
  EXPECT_EQ(
      read_file(dir_ + "/HOLDDRAW.LOG"),
      "14:05:09 03-07-1995    Can't Open DORINFO file /bbs/DORINFO1.DEF.\r\n"
      "15:05:09 03-07-2005    Can't Open DORINFO file "
      "/bbs/DORINFO1.DEF.\r\n");
}

// A helper's failure is its door's to log; a helper whose door has gone
// (released at a hang-up, or killed) has no door to tell, so it writes the
// log itself, saying what was lost.
TEST_F(ErrlogTest, AHelperLogsItsOwnFailureOnlyOnceItsDoorHasGone) {
  const std::string log = dir_ + "/HOLDDRAW.LOG";
  auto helper_fails = [&](pid_t door) {
    while (getppid() == door) usleep(1000);  // (the door-gone cases only)
    if (chdir(dir_.c_str()) != 0) _exit(99);
    log_error(LOG_FATAL, "HOLDDRAW.LOG", "Can't Lock %s", "d/HOLDDRAW.LCK");
  };
  {
    SCOPED_TRACE("door alive");
    std::fflush(nullptr);
    int report = -1, release = -1;
    int pid = worker_start(&report, &release);
    ASSERT_GE(pid, 0);
    if (pid == 0) helper_fails(-1);
    char message[128] = "";
    WorkerState st = WORKER_RUNNING;
    for (int i = 0; i < 600 && st == WORKER_RUNNING; i++)
      st = worker_wait(pid, report, 100, message, sizeof message);
    EXPECT_EQ(st, WORKER_FAILED);
    EXPECT_STREQ(message, "Can't Lock d/HOLDDRAW.LCK");
    EXPECT_EQ(read_file(log), "<missing>");
  }
  // Released at the door's end, or not (the door killed outright): the
  // helper outlives its door either way and tells the sysop itself.
  for (bool released : {true, false}) {
    SCOPED_TRACE(released ? "released, door gone" : "door killed");
    std::remove(log.c_str());
    int helper = -1;
    pid_t door =
        worker_test::start_door_with_helper(released, helper_fails, &helper);
    ASSERT_GT(helper, 0);
    kill(door, SIGKILL);
    waitpid(door, nullptr, 0);
    std::string text;
    for (int i = 0; i < 600; i++) {
      text = read_file(log);
      if (text.find("door had ended") != std::string::npos) break;
      usleep(10 * 1000);
    }
    EXPECT_NE(text.find("    Can't Lock d/HOLDDRAW.LCK\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("    A session could not be saved after its door had "
                        "ended.\r\n"),
              std::string::npos)
        << text;
  }
}

TEST_F(ErrlogTest, UnopenableLogEndsWith10ForBothKinds) {
  ASSERT_EQ(mkdir((dir_ + "/HOLDDRAW.LOG").c_str(), 0755), 0);
  struct Case {
    int kind;
    const char* deinit;
  };
  const Case cases[] = {{LOG_FATAL, "deinit=1"}, {LOG_NO_DRIVER, "deinit=0"}};
  for (const Case& c : cases) {
    EXPECT_EXIT(fail_at(dir_, JULY_2005, c.kind, "HOLDDRAW.LOG"),
                testing::ExitedWithCode(10),
                std::string("^ERROR opening the ERROR LOG HOLDDRAW.LOG\n"
                            "\\(Is a directory\\)\n"
                            "exit=10 .*") +
                    c.deinit + " peeks=0 local=[0-9]+\n$");
  }
}

TEST_F(ErrlogTest, LinkThatCannotOpenTakesTheNoDriverPath) {
  EXPECT_EXIT(
      {
        platform_set_exit_hook(report_exit);
        if (chdir(dir_.c_str()) != 0) _exit(99);
        command_line = CommandLine{};
        command_line.link = LINK_SOCKET;
        command_line.socket_fd = 987;  // not open
        door_ctl(2, CTL_COM_PORT);
        fossil_init("HOLDDRAW.LOG");
        fprintf(stderr, "returned\n");
      },
      testing::ExitedWithCode(5),
      "^holddraw: the caller's line could not be opened: .+\nexit=5 .*"
      "deinit=0 peeks=0 local=[0-9]+\n$");
  std::string log = read_file(dir_ + "/HOLDDRAW.LOG");
  EXPECT_TRUE(std::regex_match(
      log, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{4}"
                      "    No Fossil Driver Installed\\. \\(socket 987: "
                      "not open\\)\r\n")))
      << log;
}

// The texts of the message formats the door's sources log: the string
// literals given to log_error and log_note and the wrappers that add a
// prefix, each with the file it is in.
struct LoggedFormat {
  std::string file;
  std::string text;
};

std::vector<LoggedFormat> logged_formats() {
  const std::string lit = R"(((?:"(?:[^"\\]|\\.)*"\s*)+))";
  const struct {
    std::regex call;
    const char* prefix;
  } calls[] = {
      {std::regex(R"(\blog_error\s*\(\s*\w+\s*,\s*[^,]+,\s*)" + lit), ""},
      {std::regex(R"(\blog_note\s*\(\s*[^,"]+,\s*)" + lit), ""},
      {std::regex(R"(\bconfig_fatal\s*\(\s*)" + lit), "Configuration Error, "},
      {std::regex(R"(\btake_path\s*\([^,]+,[^,]+,\s*)" + lit),
       "Configuration Error, "},
      {std::regex(R"(\bsnprintf\s*\(\s*exit_error\s*,[^,]+,\s*)" + lit), ""},
  };
  const std::regex piece(R"x("((?:[^"\\]|\\.)*)")x");
  std::vector<LoggedFormat> found;
  for (const char* dir : {"app", "bbs", "door", "poker", "records"}) {
    std::filesystem::path root =
        std::filesystem::path(HOLDDRAW_SOURCE_DIR) / dir;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
      if (entry.path().extension() != ".cpp") continue;
      std::string source = read_file(entry.path().string());
      for (const auto& c : calls) {
        for (std::sregex_iterator m(source.begin(), source.end(), c.call), end;
             m != end; ++m) {
          std::string text = c.prefix;
          std::string literals = (*m)[1];
          for (std::sregex_iterator p(literals.begin(), literals.end(), piece);
               p != std::sregex_iterator(); ++p)
            text += (*p)[1];
          found.push_back({entry.path().filename().string(), text});
        }
      }
    }
  }
  return found;
}

// The manual page's DIAGNOSTICS section as plain text.
std::string manual_diagnostics() {
  std::string page =
      read_file(std::string(HOLDDRAW_SOURCE_DIR) + "/docs/holddraw.1");
  size_t from = page.find(".SH DIAGNOSTICS");
  size_t to = page.find("\n.SH ", from + 1);
  std::string text = page.substr(from, to - from);
  text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
  return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

TEST(ErrlogMessages, EveryMessageTheDoorLogsIsInTheManualPage) {
  std::vector<LoggedFormat> formats = logged_formats();
  // The scan sees the door's messages at all.
  ASSERT_GE(formats.size(), 20u);
  bool saw_driver = false;
  for (const LoggedFormat& f : formats)
    saw_driver = saw_driver || f.text == "No Fossil Driver Installed. (%s)";
  EXPECT_TRUE(saw_driver);

  std::string manual = manual_diagnostics();
  ASSERT_NE(manual.find("No Fossil Driver Installed."), std::string::npos);
  // Every fixed piece of a format between its conversions (a value the
  // page names in italics) is in the list.
  const std::regex conversion(R"(%[-+ #0-9.]*l?[sdcu])");
  for (const LoggedFormat& f : formats) {
    for (std::sregex_token_iterator p(f.text.begin(), f.text.end(), conversion,
                                      -1);
         p != std::sregex_token_iterator(); ++p) {
      std::string fixed = *p;
      if (fixed.size() < 4) continue;  // ". (", ": " and such
      EXPECT_NE(manual.find(fixed), std::string::npos)
          << f.file << ": \"" << f.text << "\" is not in the manual page";
    }
  }
}

}  // namespace
