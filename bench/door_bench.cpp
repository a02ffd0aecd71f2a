// What the built door costs a BBS host, measured on the real binary driven
// over loopback TCP, pipes and a pty: start-up, writes and bytes per screen,
// keypress-to-screen response with 1, 32 and 64 doors (on one shared
// DOOR_PATH, as a multi-node BBS runs them, and on one each), idle CPU and
// wake-ups while the status clock, time limit and carrier watch still act,
// and memory over a 10,000-key session.  A program of its own rather than a
// Google Benchmark loop, since each figure is a whole session of a child
// process.  Each part is set beside a baseline build (a polling wait and one
// write per byte) when HOLDDRAW_BASELINE_DOOR names one, and the response
// beside an earlier revision of the door when HOLDDRAW_OLD_DOOR names one.
//
// Environment: HOLDDRAW_DOOR (default ../holddraw beside this program),
// HOLDDRAW_BASELINE_DOOR, HOLDDRAW_OLD_DOOR, HOLDDRAW_IDLE_SECONDS (default
// 60), HOLDDRAW_RESPONSE_CYCLES (default 40).  Arguments name the parts to
// run: startup screens response idle memory (default all).
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const FAKETIME_LIB =
    "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
const char* const MENU_PROMPT = "Please choose an option : ";

int64_t now_ns(clockid_t id = CLOCK_MONOTONIC) {
  struct timespec ts;
  clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double ms_of(int64_t ns) {
  return static_cast<double>(ns) / 1e6;
}

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = getenv(name);
  return v != nullptr && v[0] != '\0' ? v : fallback;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

long file_size(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// The configuration, the drop file and a fresh exit record of layout 1 in
// a node's directory.  The data file and the bulletins go in door_dir (a
// directory every node shares) or, when it is empty, in the node's own.
void write_door_files(const std::string& dir, int minutes,
                      const std::string& door_dir = "") {
  std::string shared = door_dir.empty()
                           ? ""
                           : "DOOR_PATH " + door_dir + "\nASCII_SCORE_FILE " +
                                 door_dir + "/HOLDDRAW.ASC\nANSI_SCORE_FILE " +
                                 door_dir + "/HOLDDRAW.ANS\n";
  write_file(dir + "/HOLDDRAW.CFG",
             "DORINFO_FILE DORINFO1.DEF\nEXITINFO_FILE EXITINFO.BBS\n"
             "BBS_VERSION 1\nBANK_TYPE NONE\nMINIMUM_BET 1\n"
             "MAXIMUM_BET 10\nFAKE_PLAY ON\nDEAL CLASSIC\n" +
                 (shared.empty() ? std::string("DOOR_PATH .\n") : shared));
  const char* lines[] = {"Bench BBS",        "Bench", "Sysop", "COM1",
                         "38400 BAUD,N,8,1", "0",     "Bench", "Caller",
                         "Loopback",         "1",     "100"};
  std::string drop;
  for (const char* l : lines) drop += std::string(l) + "\r\n";
  drop += std::to_string(minutes) + "\r\n";
  write_file(dir + "/DORINFO1.DEF", drop);
  std::string rec(1493, '\0');
  rec[435] = static_cast<char>(minutes & 0xFF);  // minutes left
  rec[436] = static_cast<char>((minutes >> 8) & 0xFF);
  write_file(dir + "/EXITINFO.BBS", rec);
}

std::string make_dir() {
  char tmpl[] = "/tmp/holddraw-bench-XXXXXX";
  char* made = mkdtemp(tmpl);
  return made != nullptr ? made : "";
}

void remove_dir(const std::string& dir) {
  if (dir.empty()) return;
  std::string cmd = "rm -rf '" + dir + "'";
  if (system(cmd.c_str()) != 0)
    fprintf(stderr, "could not remove %s\n", dir.c_str());
}

enum Backend { BACKEND_SOCKET, BACKEND_STDIO };

struct Launch {
  std::string binary;
  Backend backend = BACKEND_SOCKET;
  bool sysop = false;    // a pty as the sysop's terminal
  bool frozen = false;   // the clock stands still (same deck every run)
  std::string dir;       // files already there; empty: a new directory
  std::string door_dir;  // a new directory's DOOR_PATH; empty: itself
  int minutes = 60;
  std::string trace;  // when set: run under strace, reads and writes to it
  int speed = 0;      // when set: the door's clock runs this many times fast
};

// One running door and what it has sent on each side.
struct Door {
  pid_t pid = -1;
  int line = -1;  // the caller's end: socket, or the pipe read end
  int keys = -1;  // where keys go: the socket again, or the pipe write end
  int pty = -1;
  int pty_slave = -1;
  std::string dir;
  bool own_dir = false;
  std::string out;                    // bytes on the caller's line
  std::string sys;                    // bytes on the sysop's terminal
  std::vector<int64_t> sys_arrivals;  // CLOCK_REALTIME ns of each read
  int64_t last_arrival = 0;           // CLOCK_MONOTONIC ns of last read
};

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A connected loopback TCP pair: *door_end is handed to the door.
bool tcp_pair(int* client, int* door_end) {
  int lfd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (lfd < 0 || bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(lfd, 1) != 0 ||
      getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (lfd >= 0) close(lfd);
    return false;
  }
  *client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool ok = *client >= 0 &&
            connect(*client, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  *door_end = ok ? accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  close(lfd);
  int one = 1;  // the caller's terminal program sends each key at once
  if (*client >= 0)
    setsockopt(*client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return ok && *door_end >= 0;
}

bool start_door(Door& d, const Launch& l) {
  d.dir = l.dir.empty() ? make_dir() : l.dir;
  d.own_dir = l.dir.empty();
  if (d.dir.empty()) return false;
  if (l.dir.empty()) write_door_files(d.dir, l.minutes, l.door_dir);
  int door_in = -1, door_out = -1;
  if (l.backend == BACKEND_SOCKET) {
    if (!tcp_pair(&d.line, &door_in)) return false;
    d.keys = d.line;
  } else {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
    door_in = in[0];
    d.keys = in[1];
    door_out = out[1];
    d.line = out[0];
  }
  std::string tty;
  if (l.sysop) {
    struct winsize ws = {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    char name[128];
    if (openpty(&d.pty, &d.pty_slave, name, nullptr, &ws) != 0) return false;
    fcntl(d.pty, F_SETFD, FD_CLOEXEC);
    fcntl(d.pty_slave, F_SETFD, FD_CLOEXEC);
    tty = name;
  }
  // Everything the child needs is made before the fork.
  std::vector<std::string> args;
  if (!l.trace.empty()) {
    args = {"/usr/bin/strace", "-qq", "-e",   "trace=read,write", "-e",
            "signal=none",     "-o",  l.trace};
  }
  args.push_back(l.binary);
  args.push_back("HOLDDRAW.CFG");
  if (l.backend == BACKEND_SOCKET) {
    args.push_back("--socket");
    args.push_back("3");
  } else {
    args.push_back("--stdio");
  }
  if (l.sysop) {
    args.push_back("--sysop-tty");
    args.push_back(tty);
  } else {
    args.push_back("--no-sysop-console");
  }
  std::vector<std::string> envs = {"TZ=UTC", "PATH=/usr/bin:/bin"};
  if (l.speed > 0) {
    envs.push_back("FAKETIME=+0 x" + std::to_string(l.speed));
    envs.push_back(std::string("LD_PRELOAD=") + FAKETIME_LIB);
  }
  if (l.frozen) {
    envs.push_back("FAKETIME=2026-12-22 02:00:00");
    envs.push_back("DONT_FAKE_MONOTONIC=1");
    envs.push_back(std::string("LD_PRELOAD=") + FAKETIME_LIB);
  }
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string err_path = d.dir + "/stderr.txt";
  int err =
      open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const char* dir = d.dir.c_str();
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (err >= 0) dup2(err, 2);
    if (l.backend == BACKEND_SOCKET) {
      if (door_in == 3) {
        fcntl(3, F_SETFD, 0);
      } else {
        dup2(door_in, 3);
      }
      int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, 0);
      dup2(null_fd, 1);
    } else {
      dup2(door_in, 0);
      dup2(door_out, 1);
    }
    if (chdir(dir) != 0) _exit(99);
    setsid();
    execve(argv[0], argv.data(), envp.data());
    _exit(98);
  }
  d.pid = pid;
  if (err >= 0) close(err);
  close(door_in);
  if (door_out >= 0) close(door_out);
  fcntl(d.line, F_SETFL, O_NONBLOCK);
  if (d.pty >= 0) fcntl(d.pty, F_SETFL, O_NONBLOCK);
  return true;
}

// A door killed outright leaves libfaketime's per-process shared memory
// segment and semaphore behind; a later door given the same process number
// would fail to start.
void forget_faketime(long pid) {
  std::string n = std::to_string(pid);
  shm_unlink(("/faketime_shm_" + n).c_str());
  sem_unlink(("/faketime_sem_" + n).c_str());
}

void stop_door(Door& d) {
  if (d.pid > 0) {
    // Under strace the door is strace's child: end it first, so that
    // strace finishes its log and ends by itself.
    std::string kids = read_file("/proc/" + std::to_string(d.pid) + "/task/" +
                                 std::to_string(d.pid) + "/children");
    for (long kid = atol(kids.c_str()); kid > 0; kid = 0) {
      kill(static_cast<pid_t>(kid), SIGKILL);
      for (int i = 0; i < 200 && waitpid(d.pid, nullptr, WNOHANG) == 0; i++)
        usleep(10000);
      forget_faketime(kid);
    }
    kill(d.pid, SIGKILL);
    waitpid(d.pid, nullptr, 0);
    forget_faketime(d.pid);
    d.pid = -1;
  }
  if (d.keys != d.line) close_fd(d.keys);
  d.keys = -1;
  close_fd(d.line);
  close_fd(d.pty);
  close_fd(d.pty_slave);
  if (d.own_dir) remove_dir(d.dir);
  d.own_dir = false;
}

// Reads what either side has, waiting up to timeout_ms for the first byte.
void pump(Door& d, int timeout_ms) {
  struct pollfd fds[2];
  int n = 0;
  if (d.line >= 0) fds[n++] = {d.line, POLLIN, 0};
  if (d.pty >= 0) fds[n++] = {d.pty, POLLIN, 0};
  if (n == 0 || poll(fds, static_cast<nfds_t>(n), timeout_ms) <= 0) return;
  char buf[65536];
  for (int i = 0; i < n; i++) {
    if (fds[i].revents == 0) continue;
    ssize_t got = read(fds[i].fd, buf, sizeof buf);
    if (got <= 0) {
      if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        if (fds[i].fd == d.line) {
          if (d.keys == d.line) d.keys = -1;
          close_fd(d.line);
        } else {
          close_fd(d.pty);
        }
      }
      continue;
    }
    if (fds[i].fd == d.line) {
      d.out.append(buf, static_cast<size_t>(got));
      d.last_arrival = now_ns();
    } else {
      d.sys.append(buf, static_cast<size_t>(got));
      d.sys_arrivals.push_back(now_ns(CLOCK_REALTIME));
    }
  }
}

template <typename Cond>
bool wait_until(Door& d, Cond cond, int timeout_ms) {
  int64_t deadline = now_ns() + static_cast<int64_t>(timeout_ms) * 1000000;
  for (;;) {
    if (cond()) return true;
    int64_t left = (deadline - now_ns()) / 1000000;
    if (left <= 0) return false;
    pump(d, static_cast<int>(std::min<int64_t>(left, 50)));
  }
}

bool wait_text(Door& d, const std::string& text, size_t from,
               int timeout_ms = 8000) {
  return wait_until(
      d, [&] { return d.out.find(text, from) != std::string::npos; },
      timeout_ms);
}

void send_keys(Door& d, const std::string& keys) {
  if (d.keys >= 0 && write(d.keys, keys.data(), keys.size()) < 0) return;
}

// Sends a key and reads until the door has been quiet for quiet_ms.
std::string key_quiet(Door& d, const std::string& key, int quiet_ms = 150) {
  size_t mark = d.out.size();
  send_keys(d, key);
  int64_t start = now_ns();
  for (;;) {
    size_t before = d.out.size();
    pump(d, quiet_ms);
    if (d.out.size() == before && d.out.size() > mark) break;
    if (d.line < 0 || now_ns() - start > 5000000000LL) break;
  }
  return d.out.substr(mark);
}

bool reach_menu(Door& d, int timeout_ms = 8000) {
  return wait_text(d, MENU_PROMPT, 0, timeout_ms);
}

// Fake play on (F, then Y at its explanation): hands then risk no time.
bool fake_mode_on(Door& d) {
  size_t mark = d.out.size();
  send_keys(d, "F");
  if (!wait_text(d, "[yes/No]", mark)) return false;
  mark = d.out.size();
  send_keys(d, "Y");
  return wait_text(d, MENU_PROMPT, mark);
}

struct ProcStat {
  int64_t cpu_ns = 0;  // time on a CPU
  long sleeps = 0;     // sleeps ended by an event or timeout (wake-ups)
};

long proc_field(pid_t pid, const char* file, const char* key) {
  std::string t = read_file("/proc/" + std::to_string(pid) + "/" + file);
  size_t at = t.find(key);
  if (at == std::string::npos) return -1;
  return atol(t.c_str() + at + strlen(key));
}

ProcStat proc_stat(pid_t pid) {
  ProcStat s;
  std::string t = read_file("/proc/" + std::to_string(pid) + "/schedstat");
  long long cpu = 0, wait = 0, runs = 0;
  if (sscanf(t.c_str(), "%lld %lld %lld", &cpu, &wait, &runs) == 3)
    s.cpu_ns = cpu;
  s.sleeps = proc_field(pid, "status", "voluntary_ctxt_switches:");
  return s;
}

long write_calls(pid_t pid) {
  return proc_field(pid, "io", "syscw:");
}

struct Side {
  std::string name;
  std::string binary;
};

std::vector<Side> sides(const std::string& door, const std::string& base) {
  std::vector<Side> s = {{"door", door}};
  if (!base.empty()) s.push_back({"baseline", base});
  return s;
}

// ---- start-up --------------------------------------------------------

void bench_startup(const std::vector<Side>& all) {
  printf(
      "\n== Start-up: exec to the main menu's prompt on the line (20 runs) "
      "==\n");
  for (const Side& side : all) {
    std::string dir = make_dir();
    write_door_files(dir, 60);
    // One session first, so that the data file holds a month's tables.
    Door warm;
    Launch l;
    l.binary = side.binary;
    l.dir = dir;
    bool ok = start_door(warm, l) && reach_menu(warm) && fake_mode_on(warm);
    for (const char* k : {"P", "P", "D", "Q", "x"}) key_quiet(warm, k, 100);
    ok = ok && reach_menu(warm);
    stop_door(warm);
    long dat = file_size(dir + "/HOLDDRAW.DAT");
    std::vector<double> ms;
    for (int run = 0; run < 20 && ok; run++) {
      Door d;
      int64_t t0 = now_ns();
      if (!start_door(d, l) || !reach_menu(d)) ok = false;
      ms.push_back(ms_of(d.last_arrival - t0));
      stop_door(d);
    }
    if (!ok) {
      printf("%-9s start-up FAILED (see %s/stderr.txt)\n", side.name.c_str(),
             dir.c_str());
      continue;
    }
    printf(
        "%-9s median %6.2f ms  p90 %6.2f ms  max %6.2f ms   (HOLDDRAW.DAT %ld "
        "bytes, "
        "DORINFO1.DEF %ld, EXITINFO.BBS %ld)\n",
        side.name.c_str(), percentile(ms, 0.5), percentile(ms, 0.9),
        percentile(ms, 1.0), dat, file_size(dir + "/DORINFO1.DEF"),
        file_size(dir + "/EXITINFO.BBS"));
    remove_dir(dir);
  }
}

// ---- output: writes and bytes per screen --------------------------------

struct ScreenStep {
  const char* name;  // empty: a key on the way, not a screen of its own
  const char* key;
};

// From the main menu through every full screen and back.
const ScreenStep SCREEN_STEPS[] = {
    {"main menu", "1"},
    {"top scores", "S"},
    {"", "x"},
    {"statistics", "T"},
    {"", "x"},
    {"odds: draw poker", "A"},
    {"", "x"},
    {"odds: double up", "B"},
    {"", "x"},
    {"odds: wild poker", "C"},
    {"", "x"},
    {"odds: deuces wild", "D"},
    {"", "x"},
    {"play screen", "P"},
    {"play screen, 5 cards", "P"},
    {"draw", "D"},
    {"session end", "Q"},
    {"main menu after session", "x"},
};

struct ScreenFigure {
  std::string bytes;
  long writes = 0;        // every write of the process (files too)
  long line_writes = -1;  // writes on the caller's line (strace)
};

// Line writes between the reads of successive keys, from an strace log:
// entry i counts the writes after the i-th key read (0: before any key).
std::vector<long> line_writes_by_key(const std::string& log, int in_fd,
                                     int out_fd) {
  std::vector<long> counts(1, 0);
  std::string read_call = "read(" + std::to_string(in_fd) + ",";
  std::string write_call = "write(" + std::to_string(out_fd) + ",";
  size_t pos = 0;
  while (pos < log.size()) {
    size_t eol = log.find('\n', pos);
    if (eol == std::string::npos) eol = log.size();
    std::string line = log.substr(pos, eol - pos);
    pos = eol + 1;
    size_t eq = line.rfind("= ");  // strace pads before the result
    long result = eq == std::string::npos ? -1 : atol(line.c_str() + eq + 2);
    if (line.rfind(read_call, 0) == 0 && result > 0) counts.push_back(0);
    if (line.rfind(write_call, 0) == 0) counts.back()++;
  }
  return counts;
}

bool measure_screens(const std::string& binary, Backend backend, bool traced,
                     std::vector<ScreenFigure>* figures) {
  Door d;
  Launch l;
  l.binary = binary;
  l.backend = backend;
  l.frozen = true;
  l.dir = make_dir();
  write_door_files(l.dir, 60);
  if (traced) l.trace = l.dir + "/trace.txt";
  bool ok = start_door(d, l) && reach_menu(d) && fake_mode_on(d);
  size_t first = figures->size();
  for (const ScreenStep& s : SCREEN_STEPS) {
    if (!ok) break;
    long before = write_calls(d.pid);
    std::string got = key_quiet(d, s.key);
    long after = write_calls(d.pid);
    if (got.empty()) ok = false;
    figures->push_back({got, after - before, -1});
  }
  stop_door(d);
  if (traced && ok) {
    // Keys read: F and Y of fake mode, then one per step.
    std::vector<long> w = backend == BACKEND_SOCKET
                              ? line_writes_by_key(read_file(l.trace), 3, 3)
                              : line_writes_by_key(read_file(l.trace), 0, 1);
    if (getenv("HOLDDRAW_BENCH_DEBUG"))
      fprintf(stderr, "trace %s: %zu key reads\n", l.trace.c_str(), w.size());
    for (size_t i = 0; i < std::size(SCREEN_STEPS); i++) {
      if (i + 3 < w.size()) (*figures)[first + i].line_writes = w[i + 3];
    }
  }
  if (!getenv("HOLDDRAW_BENCH_DEBUG")) remove_dir(l.dir);
  return ok;
}

void bench_screens(const std::vector<Side>& all) {
  bool traced = access("/usr/bin/strace", X_OK) == 0;
  printf("\n== Output: write system calls and bytes per full screen ==\n");
  printf(
      "(line writes: strace's log of writes on the caller's descriptor between "
      "key reads;\n all writes: the kernel's count for the process, "
      "/proc/PID/io syscw, files included;\n both builds on the same frozen "
      "clock, so the same deck)\n");
  if (!traced) printf("(no /usr/bin/strace: line writes not counted)\n");
  for (Backend b : {BACKEND_SOCKET, BACKEND_STDIO}) {
    std::vector<std::vector<ScreenFigure>> per_side;
    bool ok = true;
    for (const Side& side : all) {
      per_side.emplace_back();
      ok = measure_screens(side.binary, b, false, &per_side.back()) && ok;
      if (traced) {
        std::vector<ScreenFigure> t;
        ok = measure_screens(side.binary, b, true, &t) && ok;
        for (size_t i = 0; i < t.size() && i < per_side.back().size(); i++) {
          per_side.back()[i].line_writes = t[i].line_writes;
          if (t[i].bytes != per_side.back()[i].bytes) ok = false;
        }
      }
    }
    const char* bname =
        b == BACKEND_SOCKET ? "socket (telnet)" : "stdio (pipes)";
    if (!ok) {
      printf("%s: FAILED\n", bname);
      continue;
    }
    printf("%s:\n  %-24s %6s %11s %10s", bname, "screen", "bytes",
           "line writes", "all writes");
    if (all.size() > 1) printf(" %15s %10s", "baseline writes", "same bytes");
    printf("\n");
    long worst = 0;
    for (size_t i = 0; i < std::size(SCREEN_STEPS); i++) {
      const ScreenFigure& f = per_side[0][i];
      if (SCREEN_STEPS[i].name[0] == '\0') continue;
      worst = std::max(worst, f.line_writes);
      printf("  %-24s %6zu %11ld %10ld", SCREEN_STEPS[i].name, f.bytes.size(),
             f.line_writes, f.writes);
      if (all.size() > 1) {
        const ScreenFigure& g = per_side[1][i];
        printf(" %15ld %10s", g.line_writes, g.bytes == f.bytes ? "yes" : "NO");
      }
      printf("\n");
    }
    if (traced)
      printf("  most line writes for one screen: %ld (target 2)\n", worst);
  }
}

// ---- response -----------------------------------------------------------

// The key cycle of a caller going round the door; each key ends with a
// screen whose last bytes are known once seen.
const char* const CYCLE_KEYS[] = {"1", "S", "x", "T", "x", "A",
                                  "x", "P", "P", "D", "Q", "x"};
const size_t CYCLE_LEN = std::size(CYCLE_KEYS);
enum { TAIL = 24 };

struct Walker {
  Door door;
  std::string tails[CYCLE_LEN];
  std::vector<double> us;
  bool ok = false;
  std::string failed;  // where it failed, for the report
};

std::string tail_of(const std::string& s, size_t n) {
  return s.size() <= n ? s : s.substr(s.size() - n);
}

bool ends_with(const std::string& s, size_t from, const std::string& tail) {
  return s.size() >= from + tail.size() &&
         s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Learns each key's closing bytes (the session's end: only "Key.", since
// its message depends on the cards).
bool calibrate(Walker& w) {
  for (size_t i = 0; i < CYCLE_LEN; i++) {
    std::string got = key_quiet(w.door, CYCLE_KEYS[i]);
    if (got.size() < TAIL) return false;
    w.tails[i] =
        std::strcmp(CYCLE_KEYS[i], "Q") == 0 ? "Key." : tail_of(got, TAIL);
    if (std::strcmp(CYCLE_KEYS[i], "Q") == 0 && !ends_with(got, 0, "Key."))
      return false;
  }
  return true;
}

// The key that ends a session, and the one after it, which meets the save.
const size_t QUIT_KEY = 10;
const size_t SAVE_KEY = CYCLE_LEN - 1;

// With a barrier, every door's session ends at the same moment: all
// walkers wait for each other before the key that ends it.
bool timed_cycles(Walker& w, int cycles, std::barrier<>* together = nullptr) {
  Door& d = w.door;
  for (int c = 0; c < cycles; c++) {
    for (size_t i = 0; i < CYCLE_LEN; i++) {
      if (together != nullptr && i == QUIT_KEY) together->arrive_and_wait();
      size_t mark = d.out.size();
      int64_t t0 = now_ns();
      send_keys(d, CYCLE_KEYS[i]);
      if (!wait_until(
              d, [&] { return ends_with(d.out, mark, w.tails[i]); }, 5000)) {
        w.failed =
            "cycle " + std::to_string(c) + ", key " + CYCLE_KEYS[i] +
            ": no answer in 5 s (door " +
            (waitpid(d.pid, nullptr, WNOHANG) == d.pid ? "ended" : "running") +
            ")";
        if (getenv("HOLDDRAW_BENCH_DEBUG"))
          fprintf(stderr, "%s\nwanted tail [%s]\ngot %zu bytes, ending [%s]\n",
                  w.failed.c_str(), w.tails[i].c_str(), d.out.size() - mark,
                  tail_of(d.out, 300).c_str());
        return false;
      }
      w.us.push_back(static_cast<double>(d.last_arrival - t0) / 1000.0);
    }
  }
  return true;
}

struct ResponseCase {
  int doors;
  bool shared;  // one DOOR_PATH (and bulletins) for every door
};

void print_response(const char* name, const ResponseCase& rc,
                    std::vector<Walker>& walkers) {
  std::vector<double> all_us, no_save, save;
  for (Walker& w : walkers) {
    all_us.insert(all_us.end(), w.us.begin(), w.us.end());
    for (size_t i = 0; i < w.us.size(); i++) {
      if (i % CYCLE_LEN == SAVE_KEY) {
        save.push_back(w.us[i]);
      } else {
        no_save.push_back(w.us[i]);
      }
    }
  }
  const char* where = rc.doors == 1 ? ""
                      : rc.shared   ? ", one DOOR_PATH"
                                    : ", own DOOR_PATHs";
  printf(
      "%-11s %2d door(s)%s: median %7.3f ms  p99 %7.3f ms  max %7.3f ms  (%zu "
      "keys)\n",
      name, rc.doors, where, percentile(all_us, 0.5) / 1000,
      percentile(all_us, 0.99) / 1000, percentile(all_us, 1.0) / 1000,
      all_us.size());
  printf(
      "            key after the session's end: median %7.3f ms  p99 %7.3f "
      "ms  max %7.3f ms\n",
      percentile(save, 0.5) / 1000, percentile(save, 0.99) / 1000,
      percentile(save, 1.0) / 1000);
  printf(
      "            keys that write no file:     median %7.3f ms  p99 %7.3f "
      "ms  max %7.3f ms\n",
      percentile(no_save, 0.5) / 1000, percentile(no_save, 0.99) / 1000,
      percentile(no_save, 1.0) / 1000);
}

bool run_response(const Side& side, const ResponseCase& rc, int cycles) {
  std::vector<Walker> walkers(static_cast<size_t>(rc.doors));
  std::string door_dir = rc.shared ? make_dir() : "";
  bool ok = true;
  for (Walker& w : walkers) {
    Launch l;
    l.binary = side.binary;
    l.door_dir = door_dir;
    ok = ok && start_door(w.door, l);
  }
  std::barrier<> together(rc.doors);
  std::vector<std::thread> threads;
  for (Walker& w : walkers) {
    threads.emplace_back([&w, &together, cycles, &rc] {
      w.ok = reach_menu(w.door, 20000) && fake_mode_on(w.door) &&
             calibrate(w) &&
             timed_cycles(w, cycles, rc.doors > 1 ? &together : nullptr);
      // A walker that fails must not hold the others at the barrier.
      if (!w.ok && rc.doors > 1) together.arrive_and_drop();
    });
  }
  for (std::thread& t : threads) t.join();
  for (Walker& w : walkers) {
    ok = ok && w.ok;
    stop_door(w.door);
  }
  if (ok) {
    print_response(side.name.c_str(), rc, walkers);
  } else {
    std::string why = "start";
    for (Walker& w : walkers) {
      if (!w.ok) {
        why = w.failed.empty() ? "before the timed cycles" : w.failed;
        break;
      }
    }
    printf("%-11s %2d door(s)%s: FAILED (%s)\n", side.name.c_str(), rc.doors,
           rc.shared ? ", one DOOR_PATH" : "", why.c_str());
  }
  remove_dir(door_dir);
  return ok;
}

void bench_response(const std::vector<Side>& all, const std::string& old_door,
                    int cycles) {
  printf(
      "\n== Response: keypress to the last byte of its screen, loopback TCP "
      "==\n");
  printf(
      "(cycle of %zu keys: menu, top scores, statistics, odds, play screen, "
      "deal, draw, session end, the menu after the session's save; %d "
      "cycles per door, every door driven at once; with several doors every "
      "session ends at the same moment)\n",
      CYCLE_LEN, cycles);
  printf(
      "goals: one DOOR_PATH, 32 doors: p99 <= 50 ms, none over 200 ms; own "
      "DOOR_PATHs, 32 doors: p99 <= 5 ms\n");
  const ResponseCase door_cases[] = {
      {1, false}, {32, true}, {32, false}, {64, true}, {64, false}};
  const ResponseCase baseline_cases[] = {{1, false}, {32, false}};
  for (const ResponseCase& rc : door_cases) {
    run_response(all[0], rc, cycles);
    // The same case on the door as it was before its save path changed.
    if (!old_door.empty() && rc.doors > 1)
      run_response({"old design", old_door}, rc, cycles);
  }
  for (size_t s = 1; s < all.size(); s++) {
    for (const ResponseCase& rc : baseline_cases)
      run_response(all[s], rc, cycles);
  }
}

// ---- idle -------------------------------------------------------------

struct IdleCase {
  const char* name;
  const char* keys;        // from the main menu to the wait
  const char* sysop_keys;  // typed on the sysop's terminal
};

const IdleCase IDLE_CASES[] = {
    {"main menu", "", ""},
    {"session prompt", "P", ""},
    {"hold loop", "PP", ""},
    {"sysop chat", "",
     "\x1b"
     "c"},  // Alt-C
};

struct IdleResult {
  bool ok = false;
  double cpu_ms = 0;
  double wakes = 0;
  int minutes_seen = 0;      // minute changes inside the window
  double worst_lag_ms = -1;  // latest status-line redraw after one
  double carrier_ms = -1;    // hang-up to the reason on the sysop's screen
};

void idle_one(const Side& side, const IdleCase& c, int seconds, IdleResult* r) {
  Door d;
  Launch l;
  l.binary = side.binary;
  l.sysop = true;
  if (!start_door(d, l) || !reach_menu(d)) {
    stop_door(d);
    return;
  }
  for (const char* k = c.keys; *k != '\0'; k++)
    key_quiet(d, std::string(1, *k), 200);
  if (c.sysop_keys[0] != '\0') {
    if (write(d.pty, c.sysop_keys, strlen(c.sysop_keys)) < 0) return;
    if (!wait_text(d, "Sysop", 0, 5000)) {
      stop_door(d);
      return;
    }
  }
  // Let the waits settle, then watch.
  wait_until(
      d, [] { return false; }, 500);
  d.sys_arrivals.clear();
  ProcStat a = proc_stat(d.pid);
  int64_t w0 = now_ns(CLOCK_REALTIME);
  int64_t end = now_ns() + static_cast<int64_t>(seconds) * 1000000000;
  while (now_ns() < end)
    pump(d, static_cast<int>(
                std::min<int64_t>((end - now_ns()) / 1000000 + 1, 200)));
  ProcStat b = proc_stat(d.pid);
  int64_t w1 = now_ns(CLOCK_REALTIME);
  r->cpu_ms = ms_of(b.cpu_ns - a.cpu_ns);
  r->wakes = static_cast<double>(b.sleeps - a.sleeps);
  // Each minute change must reach the status line's clock soon after.
  const int64_t minute = 60000000000LL;
  for (int64_t m = (w0 / minute + 1) * minute; m + 2000000000LL < w1;
       m += minute) {
    r->minutes_seen++;
    double lag = -1;
    for (int64_t t : d.sys_arrivals) {
      if (t >= m) {
        lag = ms_of(t - m);
        break;
      }
    }
    if (lag < 0 || lag > r->worst_lag_ms) r->worst_lag_ms = lag < 0 ? 1e9 : lag;
  }
  // The caller hangs up: the door must notice without a key and end.
  int64_t h0 = now_ns();
  shutdown(d.line, SHUT_RDWR);
  for (int i = 0; i < 1000; i++) {
    if (waitpid(d.pid, nullptr, WNOHANG) == d.pid) {
      r->carrier_ms = ms_of(now_ns() - h0);
      d.pid = -1;
      break;
    }
    pump(d, 10);
  }
  r->ok = true;
  stop_door(d);
}

// A caller with one minute: the door must end it on time while idle.
void time_limit_one(const Side& side, double* seconds_taken) {
  Door d;
  Launch l;
  l.binary = side.binary;
  l.minutes = 1;
  int64_t t0 = now_ns();
  if (start_door(d, l) && wait_text(d, "Time Has Expired", 0, 90000))
    *seconds_taken = ms_of(now_ns() - t0) / 1000;
  stop_door(d);
}

// An idle caller at the menu on a clock 30 times fast (its waits shortened
// alike): the door must end the call after ten idle minutes.
constexpr int IDLE_SPEED = 30;
void idle_limit_one(const Side& side, double* door_minutes) {
  Door d;
  Launch l;
  l.binary = side.binary;
  l.speed = IDLE_SPEED;
  int64_t t0 = now_ns();
  if (start_door(d, l) && wait_text(d, "Inactivity", 0, 60000))
    *door_minutes = ms_of(now_ns() - t0) * IDLE_SPEED / 60000.0;
  stop_door(d);
}

void bench_idle(const std::vector<Side>& all, int seconds) {
  printf(
      "\n== Idle: a door waiting for a key for %d s, sysop's terminal on a pty "
      "==\n",
      seconds);
  printf(
      "(CPU from /proc/PID/schedstat, wake-ups from /proc/PID/status; every "
      "case runs at once)\n");
  std::vector<IdleResult> results(all.size() * std::size(IDLE_CASES));
  std::vector<double> limits(all.size(), -1);
  std::vector<double> idle_exits(all.size(), -1);
  std::vector<std::thread> threads;
  for (size_t s = 0; s < all.size(); s++) {
    for (size_t c = 0; c < std::size(IDLE_CASES); c++) {
      IdleResult* r = &results[s * std::size(IDLE_CASES) + c];
      threads.emplace_back([&all, s, c, seconds, r] {
        idle_one(all[s], IDLE_CASES[c], seconds, r);
      });
    }
    double* idle_out = &idle_exits[s];
    threads.emplace_back(
        [&all, s, idle_out] { idle_limit_one(all[s], idle_out); });
    if (seconds >= 60) {
      double* out = &limits[s];
      threads.emplace_back([&all, s, out] { time_limit_one(all[s], out); });
    }
  }
  for (std::thread& t : threads) t.join();
  printf("  %-9s %-15s %9s %8s %9s %8s %14s %13s\n", "build", "waiting at",
         "cpu ms", "% core", "wakes", "wakes/s", "clock lag ms",
         "hang-up->exit");
  for (size_t s = 0; s < all.size(); s++) {
    for (size_t c = 0; c < std::size(IDLE_CASES); c++) {
      const IdleResult& r = results[s * std::size(IDLE_CASES) + c];
      if (!r.ok) {
        printf("  %-9s %-15s FAILED\n", all[s].name.c_str(),
               IDLE_CASES[c].name);
        continue;
      }
      char lag[32] = "no minute";
      if (r.minutes_seen > 0)
        snprintf(lag, sizeof lag, "%.0f (%d)", r.worst_lag_ms, r.minutes_seen);
      printf("  %-9s %-15s %9.2f %8.4f %9.0f %8.2f %14s %13.0f\n",
             all[s].name.c_str(), IDLE_CASES[c].name, r.cpu_ms,
             r.cpu_ms / (10.0 * seconds), r.wakes, r.wakes / seconds, lag,
             r.carrier_ms);
    }
  }
  printf(
      "  (wakes: voluntary context switches, each a sleep that ended; clock "
      "lag: latest\n   status-line redraw after a minute change, with the "
      "count of changes;\n   hang-up->exit: caller's socket shut to the "
      "door's end, ms; the baseline never\n   sleeps, so it has no wakes "
      "and redraws at once)\n");
  for (size_t s = 0; s < all.size(); s++) {
    if (limits[s] < 0 && seconds < 60) continue;
    printf(
        "  %-9s one-minute caller left idle at the menu: \"Time Has Expired\" "
        "after "
        "%.2f s\n",
        all[s].name.c_str(), limits[s]);
  }
  for (size_t s = 0; s < all.size(); s++) {
    printf(
        "  %-9s idle caller at the menu, clock %dx fast: \"Exiting Due To "
        "Inactivity\" after %.2f door minutes (limit 10)\n",
        all[s].name.c_str(), IDLE_SPEED, idle_exits[s]);
  }
}

// ---- memory -----------------------------------------------------------

void bench_memory(const std::vector<Side>& all) {
  printf("\n== Memory: one door over a 10,000-key session (loopback TCP) ==\n");
  // The baseline's memory is the same program's; at its pace (a write per
  // byte) the session would take minutes, so only the door plays it.
  for (const Side& side : all) {
    if (&side != &all.front()) break;
    Walker w;
    Launch l;
    l.binary = side.binary;
    bool ok = start_door(w.door, l) && reach_menu(w.door) &&
              fake_mode_on(w.door) && calibrate(w);
    long rss_early = -1;
    int keys = static_cast<int>(CYCLE_LEN) + 2;
    while (ok && keys < 10000) {
      ok = timed_cycles(w, 1);
      keys += static_cast<int>(CYCLE_LEN);
      if (rss_early < 0 && keys >= 1000)
        rss_early = proc_field(w.door.pid, "status", "VmRSS:");
    }
    long rss_end = proc_field(w.door.pid, "status", "VmRSS:");
    long hwm = proc_field(w.door.pid, "status", "VmHWM:");
    stop_door(w.door);
    if (!ok) {
      printf("%-9s FAILED\n", side.name.c_str());
      continue;
    }
    printf(
        "%-9s peak RSS %ld KiB (%.2f MiB); RSS at key 1,000: %ld KiB, at key "
        "%d: %ld "
        "KiB, growth %ld KiB\n",
        side.name.c_str(), hwm, hwm / 1024.0, rss_early, keys, rss_end,
        rss_end - rss_early);
  }
}

std::string default_door() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "holddraw";
  self[n] = '\0';
  std::string s = self;
  s = s.substr(0, s.rfind('/'));
  return s.substr(0, s.rfind('/')) + "/holddraw";
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string door = env_or("HOLDDRAW_DOOR", default_door());
  std::string base = env_or("HOLDDRAW_BASELINE_DOOR", "");
  std::string old_door = env_or("HOLDDRAW_OLD_DOOR", "");
  int idle = atoi(env_or("HOLDDRAW_IDLE_SECONDS", "60").c_str());
  int cycles = atoi(env_or("HOLDDRAW_RESPONSE_CYCLES", "40").c_str());
  if (access(door.c_str(), X_OK) != 0) {
    fprintf(stderr, "door_bench: %s is not a built door (set HOLDDRAW_DOOR)\n",
            door.c_str());
    return 1;
  }
  std::vector<Side> all = sides(door, base);
  printf("door: %s\n", door.c_str());
  if (!base.empty())
    printf("baseline: %s (polling wait, one write per byte)\n", base.c_str());
  if (!old_door.empty())
    printf("old design: %s (the save path as it was)\n", old_door.c_str());
  std::vector<std::string> parts;
  for (int i = 1; i < argc; i++) parts.push_back(argv[i]);
  if (parts.empty())
    parts = {"startup", "screens", "response", "memory", "idle"};
  for (const std::string& p : parts) {
    if (p == "startup")
      bench_startup(all);
    else if (p == "screens")
      bench_screens(all);
    else if (p == "response")
      bench_response(all, old_door, cycles);
    else if (p == "idle")
      bench_idle(all, idle);
    else if (p == "memory")
      bench_memory(all);
    else
      fprintf(stderr, "door_bench: unknown part %s\n", p.c_str());
  }
  return 0;
}
