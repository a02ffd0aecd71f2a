// What the records tool's tests share: a fixture record (a best table with
// a gap and ties, one name in several places and in its fake form, all-time
// records and a royal flush), and the built holddraw-records run on a
// scratch directory with its output captured.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "records/records_fixture.h"
#include "recordtool/recordtool.h"

namespace recordtool_test {

using records_test::put_entry;
using records_test::read_file;
using records_test::set_text;
using records_test::utc;
using records_test::write_file;

// March 2026's record.  Best: Alice 50, Cheat 40, Bob 30, F-Cheat 30,
// Carol 30 (ties), a gap, Cheat 10, J\x81rgen 5; the spill slot holds
// Cheat.  Worst: Cheat -40, Eve -20, F-Cheat -20, Bob -5.  Cheat holds the
// all-time best and the royal flush, Eve the all-time worst.
inline GameData fixture_record() {
  GameData d{};
  d.version = GAME_DATA_VERSION;
  d.stamp_time = static_cast<int32_t>(utc(2026, 3, 1, 0, 5));
  d.total_profit = 4567;
  d.month_profit = 123;
  d.table_month = 2;
  put_entry(d, 1, 0, "Alice", 50, " 9:05,  2nd", GAME_DRAW_POKER);
  put_entry(d, 1, 1, "Cheat", 40, "10:10,  3rd", GAME_WILD_POKER);
  put_entry(d, 1, 2, "Bob", 30, "11:00,  4th", GAME_DOUBLE_UP);
  put_entry(d, 1, 3, "F-Cheat", 30, "11:30,  4th", GAME_DRAW_POKER);
  put_entry(d, 1, 4, "Carol", 30, "12:00,  5th", GAME_DEUCES_WILD);
  put_entry(d, 1, 6, "Cheat", 10, "13:00,  6th", GAME_DRAW_POKER);
  put_entry(d, 1, 7, "J\x81rgen", 5, "14:00,  7th", GAME_DRAW_POKER);
  put_entry(d, 1, 10, "Cheat", 1, "15:00,  8th", GAME_DRAW_POKER);
  put_entry(d, 0, 0, "Cheat", -40, "10:20,  3rd", GAME_WILD_POKER);
  put_entry(d, 0, 1, "Eve", -20, "16:00,  9th", GAME_DOUBLE_UP);
  put_entry(d, 0, 2, "F-Cheat", -20, "16:30,  9th", GAME_DRAW_POKER);
  put_entry(d, 0, 3, "Bob", -5, "17:00, 10th", GAME_DOUBLE_UP);
  set_text(d.best_ever_name, SCORE_NAME_SIZE, "Cheat");
  d.best_ever_profit = 400;
  set_text(d.best_ever_date, SCORE_DATE_SIZE, " 8:00, 21st");
  d.best_ever_month = 0;
  d.best_ever_year = 125;
  d.best_ever_game = GAME_DEUCES_WILD;
  set_text(d.worst_ever_name, SCORE_NAME_SIZE, "Eve");
  d.worst_ever_profit = -90;
  set_text(d.worst_ever_date, SCORE_DATE_SIZE, "23:59, 31st");
  d.worst_ever_month = 11;
  d.worst_ever_year = 124;
  d.worst_ever_game = GAME_WILD_POKER;
  set_text(d.royal_name, SCORE_NAME_SIZE, "Cheat");
  set_text(d.royal_date, SCORE_DATE_SIZE, "10:15, 3rd");
  d.royal_month = 2;
  d.royal_year = 126;
  d.royal_game = GAME_WILD_POKER;
  d.reserved[0] = 0x5A;  // kept as read
  return d;
}

// A packed record field by value (a check must not bind a reference to
// it: the field may be misaligned).
inline int64_t num(int64_t v) {
  return v;
}

inline std::string field(const char* f, size_t size) {
  return std::string(f, strnlen(f, size));
}

// The names of a table's filled ranked places, in slot order ("" for an
// empty slot).
inline std::vector<std::string> table_names(const GameData& d, int best) {
  std::vector<std::string> names;
  for (int i = 0; i < SCORE_RANKED; i++)
    names.push_back(
        field(best ? d.top_name[i] : d.worst_name[i], SCORE_NAME_SIZE));
  return names;
}

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

// The records tool beside the door's program in the build.
inline std::string tool_binary() {
  std::string door = HOLDDRAW_BINARY;
  return door.substr(0, door.rfind('/') + 1) + "holddraw-records";
}

inline std::string shell_quote(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs holddraw-records with the words in dir (TZ=UTC, and env's
// assignments when given), both streams captured.
inline ToolRun run_tool(const std::string& dir,
                        const std::vector<std::string>& words,
                        const std::string& env = "") {
  std::string command = "cd " + shell_quote(dir) + " && TZ=UTC " + env + " " +
                        shell_quote(tool_binary());
  for (const std::string& w : words) command += " " + shell_quote(w);
  command += " >" + shell_quote(dir + "/tool.out") + " 2>" +
             shell_quote(dir + "/tool.err") + " </dev/null";
  ToolRun run;
  int status = std::system(command.c_str());
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = read_file(dir + "/tool.out");
  run.err = read_file(dir + "/tool.err");
  std::remove((dir + "/tool.out").c_str());
  std::remove((dir + "/tool.err").c_str());
  return run;
}

// holddraw-records in dir with the words (TZ=UTC, no shell) under umask
// mask, as the test runs or, with as_other (root only), as uid with primary
// group gid and the supplementary groups; standard error captured, its
// exit code in code (-1 when it did not exit).
inline ToolRun run_tool_as(bool as_other, uid_t uid, gid_t gid,
                           std::vector<gid_t> groups, mode_t mask,
                           const std::string& dir,
                           std::vector<std::string> words) {
  ToolRun result;
  int err[2];
  if (pipe(err) != 0) return result;
  std::string binary = tool_binary();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err[1], 2);
    close(err[0]);
    umask(mask);
    if (as_other && (setgroups(groups.size(), groups.data()) != 0 ||
                     setgid(gid) != 0 || setuid(uid) != 0))
      _exit(96);
    if (chdir(dir.c_str()) != 0) _exit(99);
    setenv("TZ", "UTC", 1);
    std::vector<char*> argv = {binary.data()};
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(98);
  }
  close(err[1]);
  char buf[4096];
  for (ssize_t got; (got = read(err[0], buf, sizeof buf)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    result.err.append(buf, static_cast<size_t>(got));
  }
  close(err[0]);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.code = WEXITSTATUS(status);
  return result;
}

}  // namespace recordtool_test
