// What the proof tests share: the scale of the long runs, a door started
// as one node of many against a shared door directory, the caller's
// typing of a session whose hands are known in advance, and reading the
// shared record back.  Built on the end-to-end runner (e2e/door_run.h).
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "bbs/bbs.h"
#include "e2e/deal.h"
#include "e2e/door_run.h"
#include "poker/poker.h"
#include "records/records.h"

namespace proof {

// A door that ends while the caller still types must not end the test:
// writes to its closed line fail instead of raising SIGPIPE.
inline const bool sigpipe_ignored = (signal(SIGPIPE, SIG_IGN), true);

using e2e::DOUBLE_QUESTION;
using e2e::HOLD_PROMPT;
using e2e::MENU_PROMPT;
using e2e::SESSION_PROMPT;

// HOLDDRAW_PROOF_SCALE multiplies the rounds and repetitions (1 when not
// set); the "long" runs use it, the default run keeps to seconds.
inline int scale() {
  const char* s = std::getenv("HOLDDRAW_PROOF_SCALE");
  int n = s ? std::atoi(s) : 1;
  return n < 1 ? 1 : n;
}

// A file's bytes, as far as they can be read: a file that vanishes while
// it is read (a /proc entry of a process that ends) gives what was read,
// never an exception.
inline std::string slurp(const std::string& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buf[8192];
  for (;;) {
    ssize_t got = read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buf, static_cast<size_t>(got));
  }
  close(fd);
  return bytes;
}
inline bool file_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// True when other users can run path: it and every directory above it let
// others pass (a build tree under a private directory would keep a test's
// other users from the built programs).
inline bool others_can_run(std::string path) {
  for (;;) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
      return false;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return true;
    path.resize(slash);
  }
}

// The names in dir that are the door's temporary files ("<name>.<random>.
// tmp"): none may outlive the write that made it.
inline std::vector<std::string> temporaries_in(const std::string& dir) {
  std::vector<std::string> found;
  if (DIR* d = opendir(dir.c_str())) {
    while (struct dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
        found.push_back(name);
    }
    closedir(d);
  }
  return found;
}

// A door's save helper outlives the door (a kill of the door included):
// the test process adopts such orphans (a child subreaper), so that it can
// wait for their end before it reads the files.
inline void adopt_orphans() {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
}
// Waits until the test process has no child left (every door already
// reaped by its run, so only adopted helpers remain).  False when one is
// still running after timeout_ms.
inline bool wait_orphans(int timeout_ms) {
  for (int waited = 0;; waited += 10) {
    pid_t r = waitpid(-1, nullptr, WNOHANG);
    if (r < 0 && errno == ECHILD) return true;
    if (r > 0) continue;
    if (waited >= timeout_ms) return false;
    usleep(10 * 1000);
  }
}

// Runs a program (no shell) with its output thrown away; its exit code.
inline int run_quiet(std::vector<std::string> words) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// useradd and its kin take the password files' lock, which another test
// may hold for a moment: tried again for a few seconds.
inline bool run_retrying(const std::vector<std::string>& words) {
  for (int i = 0; i < 60; i++) {
    if (run_quiet(words) == 0) return true;
    usleep(50000);
  }
  return false;
}

// A scratch directory removed with its contents.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/holddraw-proof-XXXXXX";
    char* made = mkdtemp(tmpl);
    if (made) path_ = made;
  }
  ~TempDir() {
    if (path_.empty()) return;
    std::string cmd =
        "chmod -R u+w '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
    if (std::system(cmd.c_str()) != 0)
      std::fprintf(stderr, "could not remove %s\n", path_.c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The configuration of a node whose data file and bulletins lie in
// shared (an absolute directory); its drop file and exit record stay in
// the node's own directory.
inline std::string node_config(const std::string& shared, int min_bet,
                               int max_bet, const char* extra = "") {
  std::string cfg;
  cfg += "DORINFO_FILE DORINFO1.DEF\n";
  cfg += "EXITINFO_FILE EXITINFO.BBS\n";
  cfg += "BBS_VERSION 1\n";
  cfg += "DOOR_PATH " + shared + "\n";
  cfg += "ANSI_SCORE_FILE " + shared + "/HOLDDRAW.ANS\n";
  cfg += "ASCII_SCORE_FILE " + shared + "/HOLDDRAW.ASC\n";
  cfg += "BANK_TYPE NONE\n";
  cfg += "MINIMUM_BET " + std::to_string(min_bet) + "\n";
  cfg += "MAXIMUM_BET " + std::to_string(max_bet) + "\n";
  cfg += "FAKE_PLAY ON\n";
  cfg += "DEAL CLASSIC\n";  // the hands are planned from the start time
  cfg += extra;
  return cfg;
}

// A session planned hand by hand: the hold pattern of each hand, and
// what the door will deal for it (Draw Poker, no Double Up offered).
struct PlannedSession {
  std::vector<unsigned> holds;
  std::vector<e2e::PlayedHand> hands;
  int32_t profit = 0;
  bool royal = false;
};

inline PlannedSession plan_session(e2e::DeckModel& model,
                                   const std::vector<unsigned>& holds,
                                   int wager) {
  PlannedSession s;
  s.holds = holds;
  for (unsigned held : holds) {
    e2e::PlayedHand h = model.play(held);
    s.hands.push_back(h);
    s.profit += (e2e::pays(GAME_DRAW_POKER, h.final_rank) - 1) * wager;
    if (h.final_rank == HAND_ROYAL_FLUSH) s.royal = true;
  }
  return s;
}

// From the menu: one hand dealt and drawn with nothing held, the session
// left and the quit question answered.  False when a step's answer does
// not come; the door's ending is the caller's to wait for.
inline bool play_one_hand_and_quit(e2e::DoorRun& run) {
  if (!run.wait_output(MENU_PROMPT, 0) || !run.send_wait("P", SESSION_PROMPT) ||
      !run.send_wait("P", HOLD_PROMPT) || !run.send_wait("D", SESSION_PROMPT) ||
      !run.send_wait("Q", "Press A") || !run.send_wait("x", MENU_PROMPT))
    return false;
  run.send("QY");
  return true;
}

// The first seed (into *seed) from which one Draw Poker hand without holds
// makes a profit of the sign wanted; an empty session when none does.
inline PlannedSession session_with(int sign, uint16_t* seed) {
  for (int k = 0; k < 2000; k++) {
    *seed = static_cast<uint16_t>(11 + 97 * k);
    e2e::DeckModel model(*seed, GAME_DRAW_POKER);
    PlannedSession s = plan_session(model, {0}, 1);
    if ((sign > 0 && s.profit > 0) || (sign < 0 && s.profit < 0)) return s;
  }
  return {};
}

// Plays a planned session from the session prompt: each hand dealt,
// held and drawn.  Stops short of the session's Q.  False when the door
// did not answer as expected.
inline bool play_hands(e2e::DoorRun& run, const PlannedSession& s) {
  for (unsigned held : s.holds) {
    if (!run.send_wait("P", HOLD_PROMPT, 15000)) return false;
    std::string keys = e2e::hold_keys(held) + "D";
    if (!run.send_wait(keys, SESSION_PROMPT, 15000)) return false;
  }
  return true;
}

// For a won (sign > 0) or a lost session: sets up the node (setup, given
// the run), starts the door with args, plays the session from the main
// menu and quits; the door's exit code (-1 when it did not answer as
// expected), with *s the session played.
template <typename Setup>
int play_signed_session(int sign, const std::vector<std::string>& args,
                        Setup setup, PlannedSession* s,
                        std::unique_ptr<e2e::DoorRun>* run) {
  uint16_t seed = 0;
  *s = session_with(sign, &seed);
  if (s->holds.empty()) return -1;
  *run = std::make_unique<e2e::DoorRun>(
      e2e::time_for_seed(e2e::utc_time(2026, 3, 10, 12, 0, 0), seed));
  e2e::DoorRun& r = **run;
  setup(r);
  if (!r.start(args) || !r.wait_output(MENU_PROMPT, 0) ||
      !r.send_wait("P", SESSION_PROMPT) || !play_hands(r, *s))
    return -1;
  r.send("QxQY");
  return r.wait_exit();
}

// Reads a HOLDDRAW.DAT image; false unless it is whole.
// The bulletins a record makes, written by the door's own code into a
// directory of their own.
inline std::pair<std::string, std::string> bulletins_for(const GameData& d) {
  TempDir dir;
  settings_reset();
  std::snprintf(settings.door_path, sizeof settings.door_path, "%s/",
                dir.path().c_str());
  std::snprintf(settings.ascii_score_path, sizeof settings.ascii_score_path,
                "%s", dir.file("B.ASC").c_str());
  std::snprintf(settings.ansi_score_path, sizeof settings.ansi_score_path, "%s",
                dir.file("B.ANS").c_str());
  init_identity_strings();
  game_data = d;
  write_bulletins();
  game_data_lock_reset();
  return {slurp(dir.file("B.ASC")), slurp(dir.file("B.ANS"))};
}

inline bool read_record(const std::string& path, GameData* out) {
  std::string bytes = slurp(path);
  if (bytes.size() != sizeof(GameData)) return false;
  std::memcpy(out, bytes.data(), sizeof(GameData));
  return out->version == GAME_DATA_VERSION;
}

// A TCP socket bound to a free loopback port (in *port), listening for one
// caller when listening is set.  A receive buffer of rcvbuf bytes (0: the
// system's) is set before the bind, so accepted sockets inherit it.  -1
// when any step fails.
inline int loopback_socket(int* port, bool listening, int rcvbuf = 0) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return -1;
  if (rcvbuf > 0) setsockopt(s, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      (listening && listen(s, 1) != 0) ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(s);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return s;
}

// A loopback port nothing listens on now, for a program the test starts
// to listen on; -1 when none can be had.
inline int free_port() {
  int port = -1;
  int s = loopback_socket(&port, false);
  if (s < 0) return -1;
  close(s);
  return port;
}

// A socket connected to port on loopback, or -1 when nothing accepts
// there.
inline int connect_to(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
  close(s);
  return -1;
}

// The minutes-left field of a layout-1 exit record.
inline int16_t exit_minutes_left(const std::string& rec) {
  if (rec.size() < static_cast<size_t>(e2e::EXIT_V1_LEFT + 2)) return -32768;
  return static_cast<int16_t>(
      static_cast<uint8_t>(rec[e2e::EXIT_V1_LEFT]) |
      (static_cast<uint8_t>(rec[e2e::EXIT_V1_LEFT + 1]) << 8));
}

// A packed record field by value (a check must not bind a reference to
// it: the field may be misaligned).
inline int64_t num(int64_t v) {
  return v;
}

inline std::string field(const char* f, size_t n) {
  return std::string(f, strnlen(f, n));
}

}  // namespace proof
