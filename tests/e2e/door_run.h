// Runs the built door as a BBS would: a scratch directory with its
// configuration, drop file and exit record, the caller on pipes (standard
// input and output), an optional sysop terminal on a pty, and the start
// time frozen with libfaketime so that, under DEAL CLASSIC, the deck's
// seed is known.  Both
// screens are rebuilt by libvterm so that tests read rows and colours.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "poker/poker.h"

namespace e2e {

// The prompts the door waits at, as the caller sees them.
constexpr char MENU_PROMPT[] = "Please choose an option : ";
constexpr char SESSION_PROMPT[] =
    "(P)lay, (C)hange Bet, (S)cores, (T)Stats, (O)dds, (Q)uit : ";
constexpr char HOLD_PROMPT[] = "(1-5) Hold Card, (D)raw : ";
constexpr char DOUBLE_QUESTION[] =
    "Would You like to try and Double your winnings [y/N]";

// A text without its leading and trailing spaces.
inline std::string strip(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? "" : s.substr(i);
}

constexpr const char* FAKETIME_LIB =
    "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// What the BBS hands the door: the drop file's caller and the
// configuration's settings.
struct DoorFiles {
  int port = 1;         // COM port of the drop file; 0 is local use
  int ansi = 1;         // graphics line of the drop file
  int minutes = 60;     // minutes left on the drop file
  int event_in = 180;   // minutes from the start to the next BBS event
  int bbs_version = 1;  // exit record layout
  int min_bet = 1;
  int max_bet = 10;
  bool fake_play = true;  // FAKE_PLAY OFF when false
  // DEAL CLASSIC: the deck seeded from the frozen start time, so the test
  // knows the cards; false leaves the door's default, the secure source.
  bool classic_deal = true;
  std::string first = "Test";
  std::string last = "Caller";
  std::string extra_config;  // more lines for HOLDDRAW.CFG, after the rest
};

// Exit record field offsets of layout 1.
constexpr int EXIT_V1_SIZE = 1493;
constexpr int EXIT_V1_EVENT = 400;
constexpr int EXIT_V1_USED = 387;
constexpr int EXIT_V1_LEFT = 435;
constexpr int EXIT_V1_STAMP = 453;
constexpr int EXIT_V1_CHAT = 475;

// A screen rebuilt from the bytes a side receives.
class Screen {
 public:
  Screen(int rows, int cols, bool utf8) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Screen() { vterm_free(vt_); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  void feed(const char* bytes, size_t n) { vterm_input_write(vt_, bytes, n); }
  // The terminal window takes a new size.
  void resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
  }

  // Text of row (1-based), every column, as UTF-8.
  std::string row(int r) const {
    std::string out;
    for (int c = 1; c <= cols_; c++) out += cell_text(c, r);
    return out;
  }
  // Row text without trailing spaces.
  std::string trimmed(int r) const {
    std::string s = row(r);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // Columns c1 to c2 of row r without trailing spaces.
  std::string span(int r, int c1, int c2) const {
    std::string out;
    for (int c = c1; c <= c2; c++) out += cell_text(c, r);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  std::string cell_text(int c, int r) const {
    VTermScreenCell cell;
    VTermPos pos;
    pos.row = r - 1;
    pos.col = c - 1;
    if (!vterm_screen_get_cell(screen_, pos, &cell) || cell.chars[0] == 0)
      return " ";
    std::string out;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; i++)
      append_utf8(out, cell.chars[i]);
    return out;
  }
  // Foreground colour index (0..7) of a cell, or -1 for the default.
  int fg(int c, int r) const {
    VTermScreenCell cell;
    VTermPos pos;
    pos.row = r - 1;
    pos.col = c - 1;
    if (!vterm_screen_get_cell(screen_, pos, &cell)) return -1;
    if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ||
        !VTERM_COLOR_IS_INDEXED(&cell.fg))
      return -1;
    return cell.fg.indexed.idx & 7;
  }
  // Column (1-based) where text starts on row r, or 0.
  int find(int r, const std::string& text) const {
    std::string s = row(r);
    size_t at = s.find(text);
    if (at == std::string::npos) return 0;
    int col = 1;  // count characters, not bytes, before the match
    for (size_t i = 0; i < at; i++)
      if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) col++;
    return col;
  }
  std::string dump() const {
    std::string out;
    for (int r = 1; r <= rows_; r++)
      out += std::to_string(r) + "|" + trimmed(r) + "\n";
    return out;
  }

 private:
  static void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  int rows_;
  int cols_;
  VTerm* vt_;
  VTermScreen* screen_;
};

// The seconds-since-1970 of a UTC date and time.
inline int64_t utc_time(int year, int month, int day, int hour, int minute,
                        int second) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<int64_t>(timegm(&t));
}

// The first instant at or after `from` whose low 16 bits are `seed`: under
// DEAL CLASSIC the door seeds its deck with them.
inline int64_t time_for_seed(int64_t from, uint16_t seed) {
  int64_t t = from - (from & 0xFFFF) + seed;
  if (t < from) t += 0x10000;
  return t;
}

class DoorRun {
 public:
  // A scratch directory and a run whose clock stands still at start_time
  // (UTC, and the door runs with TZ=UTC unless time_zone says otherwise).
  explicit DoorRun(int64_t start_time) : start_time_(start_time) {
    char tmpl[] = "/tmp/holddraw-e2e-XXXXXX";
    char* made = mkdtemp(tmpl);
    if (made) dir_ = made;
  }
  ~DoorRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      forget_faketime(pid_);
    }
    close_fd(to_door_);
    close_fd(from_door_);
    close_fd(sysop_master_);
    close_fd(sysop_slave_);
    close_fd(stdio_in_);
    close_fd(stdio_out_);
    if (!dir_.empty()) {
      std::string cmd = "rm -rf '" + dir_ + "'";
      if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", dir_.c_str());
    }
  }
  DoorRun(const DoorRun&) = delete;
  DoorRun& operator=(const DoorRun&) = delete;

  const std::string& dir() const { return dir_; }
  // The caller on a connected socket that the door inherits as descriptor
  // fd (as a BBS hands it over), instead of on standard input and output.
  void caller_on_socket(int fd) { socket_target_ = fd; }
  // The same with a serial line: a pty whose slave the door inherits.
  void caller_on_serial(int fd) {
    socket_target_ = fd;
    serial_ = true;
  }
  // The door runs as another user (root only): uid with primary group gid
  // and the supplementary groups, under umask mask.  The scratch directory
  // and what the test writes there are the test's to give to that user.
  void run_as(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
    run_uid_ = static_cast<int64_t>(uid);
    run_gid_ = gid;
    run_groups_ = groups;
  }
  void use_umask(mode_t mask) { umask_ = static_cast<int>(mask); }
  // A shared library preloaded into the door after libfaketime (a stand-in
  // for a system call the test makes fail).
  void preload(const std::string& library) { preload_ = library; }
  // The door's calendar is read from a file (libfaketime's timestamp file,
  // read again at every clock reading), frozen at the start time until
  // set_calendar steps it, as the sysop's date or NTP would while the door
  // runs.  Its steady clocks stay real.
  void steppable_calendar() { steppable_ = true; }
  void set_calendar(int64_t t) const {
    write_file("faketime.rc.new", std::to_string(t) + "\n");
    std::rename(path("faketime.rc.new").c_str(), path("faketime.rc").c_str());
  }
  // The door's local time zone (TZ), UTC unless a test names another;
  // the frozen and stepped times stay instants whatever the zone (but
  // clock_text, and so the event write_files puts in the exit record,
  // reads UTC's clock).
  void time_zone(const std::string& tz) { time_zone_ = tz; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  int64_t start_time() const { return start_time_; }
  uint16_t seed() const { return static_cast<uint16_t>(start_time_ & 0xFFFF); }

  void write_file(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path(name), std::ios::binary);
    out << bytes;
  }
  std::string read_file(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in),
                       std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& name) const {
    struct stat st;
    return stat(path(name).c_str(), &st) == 0;
  }

  // HH:MM of the frozen start time plus some minutes (UTC).
  std::string clock_text(int plus_minutes) const {
    time_t t = static_cast<time_t>(start_time_ + 60 * plus_minutes);
    struct tm tm;
    gmtime_r(&t, &tm);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", tm.tm_hour, tm.tm_min);
    return text;
  }

  // HOLDDRAW.CFG, DORINFO1.DEF and a fresh EXITINFO.BBS.
  void write_files(const DoorFiles& f) const {
    std::string cfg;
    cfg += "DORINFO_FILE DORINFO1.DEF\n";
    cfg += "EXITINFO_FILE EXITINFO.BBS\n";
    cfg += "BBS_VERSION " + std::to_string(f.bbs_version) + "\n";
    cfg += "DOOR_PATH .\n";
    cfg += "BANK_TYPE NONE\n";
    cfg += "MINIMUM_BET " + std::to_string(f.min_bet) + "\n";
    cfg += "MAXIMUM_BET " + std::to_string(f.max_bet) + "\n";
    cfg += std::string("FAKE_PLAY ") + (f.fake_play ? "ON" : "OFF") + "\n";
    if (f.classic_deal) cfg += "DEAL CLASSIC\n";
    cfg += f.extra_config;
    write_file("HOLDDRAW.CFG", cfg);

    std::string drop;
    const std::string lines[] = {"Test BBS",
                                 "Test",
                                 "Sysop",
                                 "COM" + std::to_string(f.port),
                                 "38400 BAUD,N,8,1",
                                 "0",
                                 f.first,
                                 f.last,
                                 "Nowhere",
                                 std::to_string(f.ansi),
                                 "100",
                                 std::to_string(f.minutes)};
    for (const std::string& l : lines) drop += l + "\r\n";
    write_file("DORINFO1.DEF", drop);

    std::string rec(EXIT_V1_SIZE, '\0');
    std::string event = clock_text(f.event_in);
    rec[EXIT_V1_EVENT] = 5;
    rec.replace(EXIT_V1_EVENT + 1, 5, event);
    rec[EXIT_V1_LEFT] = static_cast<char>(f.minutes & 0xFF);
    rec[EXIT_V1_LEFT + 1] = static_cast<char>((f.minutes >> 8) & 0xFF);
    rec[EXIT_V1_CHAT] = 1;  // the caller asked for a chat before the door
    write_file("EXITINFO.BBS", rec);
  }

  // Starts the door in the scratch directory with the arguments (the first
  // is usually the configuration's name).  The sysop's terminal is a pty
  // named by --sysop-tty (SYSOP_TTY_OPTION) or the door's controlling
  // terminal (SYSOP_CONTROLLING, local use); with none the door gets
  // --no-sysop-console.
  enum SysopTerminal { SYSOP_NONE, SYSOP_TTY_OPTION, SYSOP_CONTROLLING };
  bool start(const std::vector<std::string>& args,
             SysopTerminal sysop = SYSOP_NONE, bool utf8 = true,
             int tty_cols = 80, int tty_rows = 24) {
    caller_ = std::make_unique<Screen>(24, 80, utf8);
    int in_pipe[2], out_pipe[2], sock[2] = {-1, -1};
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) return false;
    if (socket_target_ >= 0 && !serial_ &&
        socketpair(AF_UNIX, SOCK_STREAM, 0, sock) != 0)
      return false;
    if (socket_target_ >= 0 && serial_ &&
        openpty(&sock[0], &sock[1], nullptr, nullptr, nullptr) != 0)
      return false;
    std::string tty_name;
    int slave = -1;
    if (sysop != SYSOP_NONE) {
      struct winsize ws = {};
      ws.ws_row = static_cast<unsigned short>(tty_rows);
      ws.ws_col = static_cast<unsigned short>(tty_cols);
      char name[128];
      if (openpty(&sysop_master_, &slave, name, nullptr, &ws) != 0)
        return false;
      tty_name = name;
      sysop_ = std::make_unique<Screen>(tty_rows, tty_cols, true);
    }
    std::vector<std::string> argv_s;
    argv_s.push_back(HOLDDRAW_BINARY);
    for (const std::string& a : args) argv_s.push_back(a);
    if (utf8) argv_s.push_back("--caller-charset=utf8");
    if (sysop == SYSOP_TTY_OPTION) {
      argv_s.push_back("--sysop-tty");
      argv_s.push_back(tty_name);
    } else if (sysop == SYSOP_NONE) {
      argv_s.push_back("--no-sysop-console");
    }
    if (steppable_) set_calendar(start_time_);
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      dup2(in_pipe[0], 0);
      dup2(out_pipe[1], 1);
      int err = open((dir_ + "/stderr.txt").c_str(),
                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) dup2(err, 2);
      close(in_pipe[0]);
      close(in_pipe[1]);
      close(out_pipe[0]);
      close(out_pipe[1]);
      if (slave >= 0) close(slave);
      if (sysop_master_ >= 0) close(sysop_master_);
      if (err > 2) close(err);
      if (socket_target_ >= 0) {
        close(sock[0]);
        if (sock[1] != socket_target_) {
          dup2(sock[1], socket_target_);
          close(sock[1]);
        }
      }
      if (umask_ >= 0) umask(static_cast<mode_t>(umask_));
      if (run_uid_ >= 0 &&
          (setgroups(run_groups_.size(), run_groups_.data()) != 0 ||
           setgid(run_gid_) != 0 || setuid(static_cast<uid_t>(run_uid_)) != 0))
        _exit(96);
      if (chdir(dir_.c_str()) != 0) _exit(99);
      setsid();  // no controlling terminal of the test's own
      if (sysop == SYSOP_CONTROLLING) {
        int tty =
            open(tty_name.c_str(), O_RDWR);  // becomes the controlling one
        if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(97);
        close(tty);
      }
      // Times are given to libfaketime as seconds since 1970, which it
      // does not read in the door's zone.
      setenv("FAKETIME_FMT", "%s", 1);
      std::string ft = std::to_string(start_time_);
      if (steppable_) {
        unsetenv("FAKETIME");  // it would come before the file
        std::string file = path("faketime.rc");
        setenv("FAKETIME_TIMESTAMP_FILE", file.c_str(), 1);
        setenv("FAKETIME_NO_CACHE", "1", 1);
      } else {
        setenv("FAKETIME", ft.c_str(), 1);
      }
      setenv("DONT_FAKE_MONOTONIC", "1", 1);
      std::string preload = FAKETIME_LIB;
      if (!preload_.empty()) preload += ":" + preload_;
      setenv("LD_PRELOAD", preload.c_str(), 1);
      setenv("TZ", time_zone_.c_str(), 1);
      std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
      asan +=
          (asan.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
      setenv("ASAN_OPTIONS", asan.c_str(), 1);
      std::vector<char*> argv;
      for (std::string& a : argv_s) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(98);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    // The test keeps the terminal's slave side open as well, so that its
    // master never reads as hung up before the door has opened it.
    sysop_slave_ = slave;
    to_door_ = in_pipe[1];
    from_door_ = out_pipe[0];
    if (socket_target_ >= 0) {
      // The caller's side is the socket; the pipes stay quiet.
      close(sock[1]);
      close_fd(to_door_);
      close_fd(from_door_);
      to_door_ = sock[0];
      from_door_ = dup(sock[0]);
      stdio_in_ = in_pipe[1];
      stdio_out_ = out_pipe[0];
    }
    fcntl(from_door_, F_SETFL, O_NONBLOCK);
    if (sysop_master_ >= 0) fcntl(sysop_master_, F_SETFL, O_NONBLOCK);
    return true;
  }

  // Keys typed by the caller.
  void send(const std::string& keys) {
    if (to_door_ >= 0 && write(to_door_, keys.data(), keys.size()) < 0)
      close_fd(to_door_);
  }
  // Keys typed on the sysop's terminal (as that terminal sends them).
  void sysop_send(const std::string& keys) {
    if (sysop_master_ >= 0 &&
        write(sysop_master_, keys.data(), keys.size()) < 0)
      return;
  }
  // The caller hangs up.
  void hang_up() { close_fd(to_door_); }
  // The sysop resizes the terminal window (the door gets SIGWINCH when the
  // terminal is its controlling one).
  void resize_sysop(int cols, int rows) {
    if (!sysop_) return;
    sysop_->resize(rows, cols);
    struct winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(sysop_master_, TIOCSWINSZ, &ws);
  }
  // The caller on a socket hangs up: every end of it the test holds closes.
  void hang_up_socket() {
    close_fd(to_door_);
    close_fd(from_door_);
  }

  // Reads what the door has sent until cond holds or timeout_ms passes.
  bool wait_until(const std::function<bool()>& cond, int timeout_ms = 8000) {
    int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
      if (cond()) return true;
      int64_t left = deadline - now_ms();
      if (left <= 0) return false;
      pump(static_cast<int>(left < 50 ? left : 50));
    }
  }
  // Waits for text to arrive in the caller's bytes after offset mark.
  bool wait_output(const std::string& text, size_t mark,
                   int timeout_ms = 8000) {
    return wait_until(
        [&] { return output_.find(text, mark) != std::string::npos; },
        timeout_ms);
  }
  // Sends keys and waits for text in what follows them.
  bool send_wait(const std::string& keys, const std::string& text,
                 int timeout_ms = 8000) {
    size_t mark = output_.size();
    send(keys);
    return wait_output(text, mark, timeout_ms);
  }
  bool sysop_send_wait(const std::string& keys, const std::string& text,
                       int timeout_ms = 8000) {
    size_t mark = output_.size();
    sysop_send(keys);
    return wait_output(text, mark, timeout_ms);
  }
  // The bytes that answer keys: sends them and reads up to the end of the
  // text that closes the answer (a prompt, the last thing the door sends
  // before it waits again); "" when the text does not come.
  std::string answer(const std::string& keys, const std::string& text,
                     int timeout_ms = 8000) {
    size_t from = output_.size();
    send(keys);
    if (!wait_output(text, from, timeout_ms)) return "";
    size_t end = output_.find(text, from) + text.size();
    return output_.substr(from, end - from);
  }
  // Proves that keys make the door send nothing, by a marker rather than
  // a pause: the probe (keys whose answer ends in text and that leave the
  // door where it stood) is answered once alone and once after the keys,
  // and both answers must be the same bytes.  A byte the keys drew, even a
  // late one, arrives before the second answer and shows.
  // A probe is a list of steps, each a key and the text its answer ends in.
  using Probe = std::vector<std::pair<std::string, std::string>>;
  // The answers to a probe's steps, one after the other ("" when one does
  // not come).
  std::string answers(const Probe& probe, int timeout_ms = 8000) {
    std::string all;
    for (const auto& step : probe) {
      std::string one = answer(step.first, step.second, timeout_ms);
      if (one.empty()) return "";
      all += one;
    }
    return all;
  }
  bool sends_nothing(const std::string& keys, const std::string& probe,
                     const std::string& text) {
    return sends_nothing(keys, Probe{{probe, text}});
  }
  bool sends_nothing(const std::string& keys, const Probe& probe) {
    std::string alone = answers(probe);
    if (alone.empty()) return false;
    send(keys);
    std::string after = answers(probe);
    if (after == alone) return true;
    std::fprintf(
        stderr, "keys \"%s\" drew: \"%s\"\n", keys.c_str(),
        after
            .substr(0, after.size() > alone.size() ? after.size() - alone.size()
                                                   : after.size())
            .c_str());
    return false;
  }
  // Reads everything the line holds now, without waiting (after the door
  // has ended: everything it sent).
  void drain() {
    size_t before;
    do {
      before = output_.size();
      pump(0);
    } while (output_.size() != before);
  }
  // Waits for the door to end; its exit code, or -1 (timeout or signal).
  int wait_exit(int timeout_ms = 10000) {
    int code = -1;
    bool done = wait_until(
        [&] {
          if (pid_ <= 0) return true;
          int status = 0;
          pid_t r = waitpid(pid_, &status, WNOHANG);
          if (r != pid_) return false;
          forget_faketime(pid_);
          pid_ = -1;
          code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
          return true;
        },
        timeout_ms);
    if (done) pump(0);
    return done ? code : -1;
  }

  // The door's process id while it runs (-1 before the start and once it
  // is reaped).
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }
  size_t mark() const { return output_.size(); }
  const Screen& screen() const { return *caller_; }
  const Screen& sysop_screen() const { return *sysop_; }
  std::string stderr_text() const { return read_file("stderr.txt"); }

 private:
  // libfaketime names a shared memory segment and a semaphore after the
  // process and removes them when it exits; a door killed outright leaves
  // them behind, and the next door given the same process number would
  // then fail to start.  Called once the door is reaped.
  static void forget_faketime(pid_t pid) {
    std::string n = std::to_string(static_cast<long>(pid));
    shm_unlink(("/faketime_shm_" + n).c_str());
    sem_unlink(("/faketime_sem_" + n).c_str());
  }

  static int64_t now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }
  static void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  void pump(int timeout_ms) {
    struct pollfd fds[2];
    int n = 0;
    if (from_door_ >= 0) fds[n++] = {from_door_, POLLIN, 0};
    if (sysop_master_ >= 0) fds[n++] = {sysop_master_, POLLIN, 0};
    if (n == 0) {
      usleep(static_cast<useconds_t>(timeout_ms) * 1000);
      return;
    }
    if (poll(fds, static_cast<nfds_t>(n), timeout_ms) <= 0) return;
    char buf[8192];
    for (int i = 0; i < n; i++) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got <= 0) {
        if (got == 0 || errno != EAGAIN) {
          if (fds[i].fd == from_door_)
            close_fd(from_door_);
          else
            close_fd(sysop_master_);
        }
        continue;
      }
      if (fds[i].fd == from_door_) {
        output_.append(buf, static_cast<size_t>(got));
        caller_->feed(buf, static_cast<size_t>(got));
      } else {
        sysop_output_.append(buf, static_cast<size_t>(got));
        sysop_->feed(buf, static_cast<size_t>(got));
      }
    }
  }

  int64_t start_time_;
  std::string dir_;
  pid_t pid_ = -1;
  int to_door_ = -1;
  int from_door_ = -1;
  int sysop_master_ = -1;
  int sysop_slave_ = -1;
  int socket_target_ = -1;
  bool serial_ = false;
  bool steppable_ = false;
  std::string time_zone_ = "UTC";
  std::string preload_;
  int64_t run_uid_ = -1;  // run_as: -1 runs the door as the test runs
  gid_t run_gid_ = 0;
  std::vector<gid_t> run_groups_;
  int umask_ = -1;  // use_umask: -1 keeps the test's
  int stdio_in_ = -1;
  int stdio_out_ = -1;
  std::string output_;
  std::string sysop_output_;
  std::unique_ptr<Screen> caller_;
  std::unique_ptr<Screen> sysop_;
};

}  // namespace e2e
