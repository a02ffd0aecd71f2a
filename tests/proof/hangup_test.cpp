// Hang-ups: the caller's line closes in the menu, in the hold loop, at the
// Double Up question, in a sysop chat and while a time warning waits, by
// end of input on standard input, a hang-up signal, or the far end of a
// socket closing or resetting.  Each time the door must end through the
// carrier exit with code 1 within a second, write the minutes it should
// into the exit record (the wager gone once a hand is dealt) and send
// nothing after the hang-up.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>

#include "proof/proof.h"

namespace {

using e2e::DeckModel;
using e2e::DoorRun;

const int64_t BASE = e2e::utc_time(2026, 3, 10, 12, 0, 0);
const char ALT_C[] =
    "\x1b"
    "c";
const char DIVIDER[] = "/\\ Sysop ";
constexpr int WAGER = 2;

enum Where { MENU, HOLD, DOUBLE_UP, CHAT, WARNING };
enum How { STDIN_EOF, SIGHUP_STDIO, SOCKET_CLOSE, SOCKET_RESET, SIGHUP_SOCKET };
const char* const where_names[] = {"menu", "hold loop", "Double Up", "chat",
                                   "warning"};
// The text each place ends on, the door's last output before it waits.
const char* const where_texts[] = {
    proof::MENU_PROMPT, proof::HOLD_PROMPT, proof::DOUBLE_QUESTION, "hello",
    "Less Than 10 Minutes Remaining.  Press Any Key."};
const char* const how_names[] = {"end of input", "SIGHUP", "peer close",
                                 "peer reset", "SIGHUP on a socket"};

// The caller's end of a connection the door makes back to the test
// (--connect), so the test can close or reset it as a modem would drop.
class SocketCaller {
 public:
  SocketCaller() { listen_ = proof::loopback_socket(&port_, true); }
  ~SocketCaller() {
    if (fd_ >= 0) close(fd_);
    if (listen_ >= 0) close(listen_);
  }
  int port() const { return port_; }
  bool accept_door(int timeout_ms) {
    pollfd p = {listen_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) != 1) return false;
    fd_ = accept(listen_, nullptr, nullptr);
    return fd_ >= 0;
  }
  void send(const std::string& keys) {
    if (fd_ >= 0 && write(fd_, keys.data(), keys.size()) < 0) return;
  }
  // Reads until text shows after mark, or the time is up.
  bool wait_output(const std::string& text, size_t mark, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() +
               std::chrono::milliseconds(timeout_ms);
    while (out_.find(text, mark) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      pump(20);
    }
    return true;
  }
  void pump(int ms) {
    if (fd_ < 0) return;
    pollfd p = {fd_, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return;
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n > 0) out_.append(buf, static_cast<size_t>(n));
  }
  void half_close() { shutdown(fd_, SHUT_WR); }
  void reset() {
    linger l = {1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(fd_);
    fd_ = -1;
  }
  size_t size() const { return out_.size(); }
  const std::string& output() const { return out_; }

 private:
  int listen_ = -1;
  int fd_ = -1;
  int port_ = 0;
  std::string out_;
};

// A Double Up seed and hold pattern whose first hand wins.
uint16_t winning_double_up_seed(unsigned* held) {
  for (int seed = 0; seed < 65536; seed++) {
    DeckModel m(static_cast<uint16_t>(seed), GAME_DOUBLE_UP);
    m.play(0);
    for (unsigned h = 0; h < 32; h++) {
      if (e2e::pays(GAME_DOUBLE_UP, m.replay(h).final_rank) > 0) {
        *held = h;
        return static_cast<uint16_t>(seed);
      }
    }
  }
  return 0;
}

struct Door {
  DoorRun run;
  SocketCaller socket;
  bool on_socket;
  Door(int64_t start, bool sock) : run(start), on_socket(sock) {}
  void send(const std::string& keys) {
    if (on_socket)
      socket.send(keys);
    else
      run.send(keys);
  }
  size_t mark() const { return on_socket ? socket.size() : run.mark(); }
  bool send_wait(const std::string& keys, const std::string& text) {
    size_t at = mark();
    send(keys);
    return wait_output(text, at);
  }
  bool wait_output(const std::string& text, size_t at) {
    return on_socket ? socket.wait_output(text, at, 10000)
                     : run.wait_output(text, at, 10000);
  }
  // Everything the line holds now (once the door has ended: all it sent).
  void drain() {
    if (!on_socket) {
      run.drain();
      return;
    }
    size_t before;
    do {
      before = socket.size();
      socket.pump(0);
    } while (socket.size() != before);
  }
  // Where the text the door was last waited at ends.
  size_t end_of(const std::string& text) const {
    const std::string& out = on_socket ? socket.output() : run.output();
    size_t at = out.rfind(text);
    return at == std::string::npos ? out.size() : at + text.size();
  }
};

// Brings the door to the place; returns the minutes the exit record must
// then hold, or -1 when the door did not get there.
int reach(Door& d, Where where, uint16_t du_seed, unsigned du_held) {
  switch (where) {
    case MENU:
      return 60;
    case WARNING:
      return d.wait_output("Less Than 10 Minutes Remaining.  Press Any Key.", 0)
                 ? 8
                 : -1;
    case CHAT: {
      size_t at = d.mark();
      d.run.sysop_send(ALT_C);
      if (!d.wait_output(DIVIDER, at)) return -1;
    }
      return d.send_wait("hello", "hello") ? 60 : -1;
    case HOLD:
      if (!d.send_wait("P", proof::SESSION_PROMPT)) return -1;
      return d.send_wait("P", proof::HOLD_PROMPT) ? 60 - WAGER : -1;
    case DOUBLE_UP:
      (void)du_seed;
      if (!d.send_wait("2", proof::MENU_PROMPT)) return -1;
      if (!d.send_wait("P", proof::SESSION_PROMPT)) return -1;
      if (!d.send_wait("P", proof::HOLD_PROMPT)) return -1;
      return d.send_wait(e2e::hold_keys(du_held) + "D", proof::DOUBLE_QUESTION)
                 ? 60 - WAGER
                 : -1;
  }
  return -1;
}

TEST(Hangups, EveryWayTheLineDropsEndsTheDoorAtOnceWithTheRightMinutes) {
  unsigned du_held = 0;
  uint16_t du_seed = winning_double_up_seed(&du_held);
  int runs = 0;
  for (How how :
       {STDIN_EOF, SIGHUP_STDIO, SOCKET_CLOSE, SOCKET_RESET, SIGHUP_SOCKET}) {
    for (Where where : {MENU, HOLD, DOUBLE_UP, CHAT, WARNING}) {
      SCOPED_TRACE(std::string(how_names[how]) + " in the " +
                   where_names[where]);
      bool sock =
          how == SOCKET_CLOSE || how == SOCKET_RESET || how == SIGHUP_SOCKET;
      Door d(e2e::time_for_seed(BASE, du_seed), sock);
      e2e::DoorFiles files;
      files.min_bet = WAGER;
      files.event_in = 1400;
      if (where == WARNING) files.minutes = 8;
      d.run.write_files(files);
      std::vector<std::string> args = {"HOLDDRAW.CFG"};
      if (sock) {
        ASSERT_GT(d.socket.port(), 0);
        args.push_back("--connect");
        args.push_back("127.0.0.1:" + std::to_string(d.socket.port()));
      }
      ASSERT_TRUE(d.run.start(args, where == CHAT ? DoorRun::SYSOP_TTY_OPTION
                                                  : DoorRun::SYSOP_NONE));
      if (sock) {
        ASSERT_TRUE(d.socket.accept_door(10000));
      }
      if (where != WARNING) {
        ASSERT_TRUE(d.wait_output(proof::MENU_PROMPT, 0))
            << d.run.stderr_text();
      }
      int minutes = reach(d, where, du_seed, du_held);
      ASSERT_GE(minutes, 0) << d.run.screen().dump();
      // The door then waits: it has nothing more to say after the text it
      // was reached at, so anything beyond that text is output after the
      // hang-up (or a late byte of the screen, which is a fault too).
      size_t before = d.end_of(where_texts[where]);
      pid_t pid = d.run.pid();
      ASSERT_GT(pid, 0);
      auto at = std::chrono::steady_clock::now();
      switch (how) {
        case STDIN_EOF:
          d.run.hang_up();
          break;
        case SOCKET_CLOSE:
          d.socket.half_close();
          break;
        case SOCKET_RESET:
          d.socket.reset();
          break;
        case SIGHUP_STDIO:
        case SIGHUP_SOCKET:
          kill(pid, SIGHUP);
          break;
      }
      int code = d.run.wait_exit(5000);
      auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - at)
                      .count();
      EXPECT_EQ(code, 1) << d.run.stderr_text();
      EXPECT_LT(took, 1000) << "ms to end after the hang-up";
      d.drain();
      EXPECT_EQ(d.mark(), before)
          << "sent after the hang-up: "
          << (sock ? d.socket.output() : d.run.output()).substr(before);
      EXPECT_EQ(proof::exit_minutes_left(d.run.read_file("EXITINFO.BBS")),
                minutes);
      EXPECT_FALSE(d.run.exists("HOLDDRAW.LOG"))
          << d.run.read_file("HOLDDRAW.LOG");
      runs++;
    }
  }
  std::printf("[ figures  ] hang-ups %d (5 ways x 5 places)\n", runs);
}

}  // namespace
