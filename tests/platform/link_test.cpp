// The caller's line over real descriptors: sockets, pipes, ptys and child
// processes; what goes through unchanged, the telnet layer, the charset,
// hang-ups of every kind, and the number of writes a screen costs.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

const std::string IAC = "\xff";
std::string offer() {
  const char bytes[] = {'\xff', '\xfb', 1, '\xff', '\xfb', 3,
                        '\xff', '\xfb', 0, '\xff', '\xfd', 0};
  return std::string(bytes, sizeof bytes);
}

// Reads until n bytes came or nothing more came for timeout_ms.
std::string read_some(int fd, size_t n, int timeout_ms = 2000) {
  std::string got;
  while (got.size() < n) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) break;
    char buf[65536];
    ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (r <= 0) break;
    got.append(buf, static_cast<size_t>(r));
  }
  return got;
}

// Whether at least n bytes wait unread on descriptor fd, within timeout_ms.
bool queued_on(int fd, size_t n, int timeout_ms = 5000) {
  for (int waited = 0;; waited++) {
    int count = 0;
    if (ioctl(fd, FIONREAD, &count) == 0 && static_cast<size_t>(count) >= n)
      return true;
    if (waited >= timeout_ms) return false;
    pollfd p = {fd, POLLIN, 0};
    poll(&p, 1, 1);
  }
}

void write_str(int fd, const std::string& s) {
  ASSERT_EQ(write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size()));
}

void put_str(const std::string& s) {
  for (unsigned char c : s) link_put(c);
}

// Waits (up to 2 s) for a byte from the link, through the door's wait.
int get_byte() {
  for (int i = 0; i < 100 && !link_peek() && link_carrier(); ++i) {
    wait_for_input(20);
  }
  return link_peek() ? link_get() : -1;
}

std::string get_bytes(size_t n) {
  std::string s;
  while (s.size() < n) {
    int b = get_byte();
    if (b < 0) break;
    s.push_back(static_cast<char>(b));
  }
  return s;
}

class Link : public testing::Test {
 protected:
  void SetUp() override {
    command_line_reset();
    link_reset();
    clock_use_real();
  }
  void TearDown() override {
    link_reset();
    command_line_reset();
    for (int fd : close_me) close(fd);
  }

  // A socketpair; the door gets one end as --socket.  Returns the peer.
  int open_socket_link(TelnetMode telnet) {
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    command_line.link = LINK_SOCKET;
    command_line.socket_fd = sv[0];
    command_line.telnet = telnet;
    char reason[200];
    EXPECT_EQ(link_open(1, reason, sizeof reason), 0) << reason;
    close_me.push_back(sv[1]);
    return sv[1];
  }

  std::vector<int> close_me;
};

// A save helper has the door's descriptors pointed at /dev/null, whose end
// of input says nothing of the caller: the line is up for it while the
// caller is on it, so no wait inside a helper starts the door's exit.
TEST_F(Link, AHelperNeverTakesTheLineForHungUp) {
  int peer = open_socket_link(TELNET_OFF);
  ASSERT_EQ(line_hung_up(), 0);
  std::fflush(nullptr);
  int report = -1, release = -1;
  int pid = worker_start(&report, &release);
  ASSERT_GE(pid, 0);
  if (pid == 0) worker_end(line_hung_up() == 0 ? 0 : 3, nullptr);
  char message[64];
  WorkerState st = WORKER_RUNNING;
  for (int i = 0; i < 600 && st == WORKER_RUNNING; i++)
    st = worker_wait(pid, report, 100, message, sizeof message);
  EXPECT_EQ(st, WORKER_DONE);
  EXPECT_EQ(line_hung_up(), 0);
  (void)peer;
}

TEST_F(Link, SocketCarriesEveryByteUnchangedButTheCallersDelAndLf) {
  int peer = open_socket_link(TELNET_OFF);
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  put_str(all);
  link_flush();
  EXPECT_EQ(read_some(peer, 256), all);
  write_str(peer, all);
  // The caller's Backspace key sends DEL: it arrives as Backspace.  An LF
  // alone is Enter (CR); this one is no CR's pair (9 comes before it).
  std::string typed = all;
  typed[127] = '\b';
  typed[10] = '\r';
  EXPECT_EQ(get_bytes(256), typed);
  EXPECT_EQ(link_carrier(), 1);
}

TEST_F(Link, TelnetOfferStrippingAndDoubling) {
  int peer = open_socket_link(TELNET_DEFAULT);  // on for a socket
  EXPECT_EQ(read_some(peer, 12), offer());
  // Commands split across reads, IAC IAC, CR LF and CR NUL.
  const std::string pieces[] = {
      "a" + IAC, "\xfd", std::string("\x01", 1) + "b\r",
      std::string("\n", 1) + IAC + "\xfa\x18" + "junk" + IAC,
      "\xf0" + IAC + IAC + "c\r" + std::string(1, '\0') + "d"};
  for (const std::string& p : pieces) {
    write_str(peer, p);
    // The whole piece waits on the line before the door reads, and the
    // read takes all of it: each piece is one read of its own.
    ASSERT_TRUE(queued_on(link_input_fd(), p.size())) << p;
    link_read_ready();
    EXPECT_EQ(queued_on(link_input_fd(), 1, 0), false) << p;
  }
  EXPECT_EQ(get_bytes(7),
            "ab\r\xff"
            "c\rd");
  put_str(
      "A\xff"
      "B");
  link_flush();
  EXPECT_EQ(read_some(peer, 4),
            "A\xff\xff"
            "B");
  // An option the door does not speak is refused.
  write_str(peer, IAC + "\xfd\x18" + "z");
  EXPECT_EQ(get_byte(), 'z');
  link_flush();
  EXPECT_EQ(read_some(peer, 3), IAC + "\xfc\x18");
}

TEST_F(Link, OutputBeforeOpenIsSentOnceOpen) {
  put_str("early");
  EXPECT_EQ(link_carrier(), 1);  // the BBS has the caller: assumed up
  int peer = open_socket_link(TELNET_DEFAULT);
  EXPECT_EQ(read_some(peer, 17), offer() + "early");
}

TEST_F(Link, CallerCharsetUtf8) {
  command_line.charset = CHARSET_UTF8;
  int peer = open_socket_link(TELNET_OFF);
  put_str("\x1b[31m\x03\xc4\n\r");
  link_flush();
  std::string want = "\x1b[31m♥─\n\r";
  EXPECT_EQ(read_some(peer, want.size()), want);
  write_str(peer, "é€x");
  EXPECT_EQ(get_bytes(2), "\x82x");
}

TEST_F(Link, ScreenLeavesInOneWrite) {
  int peer = open_socket_link(TELNET_OFF);
  std::string screen = "\x1b[H\x1b[J";
  for (int y = 1; y <= 24; ++y) {
    screen += "\x1b[" + std::to_string(y) + ";1H\x1b[1m\x1b[3" +
              std::to_string(y % 8) + "m" + std::string(79, 'x') + "\n\r";
  }
  ASSERT_LT(screen.size(), static_cast<size_t>(LINK_TX_BUFFER));
  uint64_t before = link_write_calls();
  put_str(screen);
  EXPECT_EQ(link_write_calls(), before);  // nothing leaves before the flush
  link_flush();
  EXPECT_EQ(link_write_calls(), before + 1);
  EXPECT_EQ(read_some(peer, screen.size()), screen);
  // More than the buffer holds leaves in buffer-sized writes.
  std::string big(3 * LINK_TX_BUFFER - 10, 'y');
  std::string got;
  before = link_write_calls();
  put_str(big);
  link_flush();
  EXPECT_EQ(link_write_calls(), before + 3);
  EXPECT_EQ(read_some(peer, big.size()), big);
}

TEST_F(Link, PeerCloseIsCarrierLoss) {
  int peer = open_socket_link(TELNET_OFF);
  write_str(peer, "q");
  shutdown(peer, SHUT_WR);
  EXPECT_EQ(get_byte(), 'q');  // what came before the hang-up is read
  EXPECT_EQ(wait_for_input(1000), 1);
  EXPECT_EQ(link_carrier(), 0);
  EXPECT_EQ(link_get(), -1);
}

TEST_F(Link, FailedWriteIsCarrierLossAndNothingMoreIsWritten) {
  int peer = open_socket_link(TELNET_OFF);
  close(peer);
  close_me.clear();
  put_str("hello");
  link_flush();  // EPIPE, not a SIGPIPE death
  EXPECT_EQ(link_carrier(), 0);
  uint64_t calls = link_write_calls();
  put_str("more");
  link_flush();
  EXPECT_EQ(link_write_calls(), calls);
}

TEST_F(Link, HangupSignalIsCarrierLoss) {
  signals_install();
  int peer = open_socket_link(TELNET_OFF);
  raise(SIGHUP);
  EXPECT_EQ(link_carrier(), 0);
  EXPECT_EQ(wait_for_input(-1), 1);  // returns at once
  put_str("after");
  link_flush();
  struct pollfd p = {peer, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 50), 0);  // nothing was sent down the line
}

// A TCP connection through --connect; the test is the BBS.
class Tcp : public Link {
 protected:
  int listen_fd = -1;
  int port = 0;
  void SetUp() override {
    Link::SetUp();
    listen_fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listen_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listen_fd, 1), 0);
    socklen_t len = sizeof a;
    getsockname(listen_fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    close_me.push_back(listen_fd);
  }
  int connect_link() {
    command_line.link = LINK_CONNECT;
    std::strcpy(command_line.host, "127.0.0.1");
    command_line.port = port;
    char reason[200];
    EXPECT_EQ(link_open(1, reason, sizeof reason), 0) << reason;
    int fd = accept(listen_fd, nullptr, nullptr);
    close_me.push_back(fd);
    return fd;
  }
};

TEST_F(Tcp, ConnectBothWaysWithoutTelnet) {
  int bbs = connect_link();
  put_str("hi\xff");
  link_flush();
  EXPECT_EQ(read_some(bbs, 3), "hi\xff");  // telnet is off by default here
  // Without telnet CR LF is still one Enter.
  write_str(bbs, "\r\nx");
  EXPECT_EQ(get_bytes(2), "\rx");
}

TEST_F(Tcp, ConnectionResetIsCarrierLoss) {
  int bbs = connect_link();
  struct linger lg = {1, 0};
  setsockopt(bbs, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
  close(bbs);
  close_me.pop_back();
  EXPECT_EQ(wait_for_input(1000), 1);
  link_peek();
  EXPECT_EQ(link_carrier(), 0);
}

// SO_KEEPALIVE, TCP_KEEPIDLE, TCP_KEEPINTVL and TCP_KEEPCNT of a socket.
std::string keep_alive_of(int fd) {
  int v[4] = {-1, -1, -1, -1};
  const int level[4] = {SOL_SOCKET, IPPROTO_TCP, IPPROTO_TCP, IPPROTO_TCP};
  const int name[4] = {SO_KEEPALIVE, TCP_KEEPIDLE, TCP_KEEPINTVL, TCP_KEEPCNT};
  for (int i = 0; i < 4; i++) {
    socklen_t len = sizeof v[i];
    getsockopt(fd, level[i], name[i], &v[i], &len);
  }
  return std::to_string(v[0]) + " idle " + std::to_string(v[1]) + " interval " +
         std::to_string(v[2]) + " probes " + std::to_string(v[3]);
}

// Every way a caller's TCP socket reaches the door gets keep-alive, so a
// peer that vanished without closing is noticed: a minute of silence,
// then three probes ten seconds apart.  Each door is a child process.
TEST_F(Tcp, EveryCallerSocketHasKeepAlive) {
  const LinkKind kinds[] = {LINK_CONNECT, LINK_SOCKET, LINK_STDIO, LINK_LISTEN};
  for (LinkKind kind : kinds) {
    SCOPED_TRACE(kind);
    int report[2], err[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(err), 0);
    struct sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int caller = -1;
    if (kind == LINK_SOCKET || kind == LINK_STDIO) {
      // The BBS accepted the caller and hands the socket over.
      caller = socket(AF_INET, SOCK_STREAM, 0);
      ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    pid_t pid = fork();
    if (pid == 0) {
      int given = caller >= 0 ? accept(listen_fd, nullptr, nullptr) : -1;
      command_line.link = kind;
      std::strcpy(command_line.host, "127.0.0.1");
      command_line.port = kind == LINK_LISTEN ? 0 : port;
      command_line.socket_fd = given;
      if (kind == LINK_STDIO) {
        dup2(given, 0);
        dup2(given, 1);
      }
      dup2(err[1], 2);  // --listen says its port there
      char reason[200];
      std::string got = link_open(1, reason, sizeof reason) == 0
                            ? keep_alive_of(link_input_fd())
                            : std::string(reason);
      if (write(report[1], got.data(), got.size()) < 0) _exit(2);
      _exit(0);
    }
    close(report[1]);
    close(err[1]);
    if (kind == LINK_CONNECT) {
      close_me.push_back(accept(listen_fd, nullptr, nullptr));
    }
    if (kind == LINK_LISTEN) {
      std::string said;
      while (said.find('\n') == std::string::npos) {
        std::string more = read_some(err[0], 1, 5000);
        if (more.empty()) break;
        said += more;
      }
      size_t at = said.find("port ");
      ASSERT_NE(at, std::string::npos) << said;
      a.sin_port =
          htons(static_cast<uint16_t>(std::atoi(said.c_str() + at + 5)));
      caller = socket(AF_INET, SOCK_STREAM, 0);
      ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    std::string got = read_some(report[0], 100, 5000);
    close(report[0]);
    close(err[0]);
    waitpid(pid, nullptr, 0);
    if (caller >= 0) close(caller);
    EXPECT_EQ(got, "1 idle 60 interval 10 probes 3");
  }
}

TEST_F(Tcp, RefusedConnectionFailsWithTheReason) {
  close(listen_fd);
  close_me.clear();
  command_line.link = LINK_CONNECT;
  std::strcpy(command_line.host, "127.0.0.1");
  command_line.port = port;
  char reason[200];
  EXPECT_EQ(link_open(1, reason, sizeof reason), 1);
  EXPECT_NE(std::string(reason).find("refused"), std::string::npos) << reason;
}

TEST_F(Tcp, ListenOnAPortInUseFails) {
  command_line.link = LINK_LISTEN;
  std::strcpy(command_line.host, "127.0.0.1");
  command_line.port = port;
  char reason[200];
  EXPECT_EQ(link_open(1, reason, sizeof reason), 1);
  EXPECT_NE(std::string(reason).find("in use"), std::string::npos) << reason;
}

// No caller within the limit the door gives (the caller's time): the line
// cannot be opened, and says why.
TEST_F(Link, ListenGivesUpAtItsLimit) {
  command_line.link = LINK_LISTEN;
  std::strcpy(command_line.host, "127.0.0.1");
  command_line.port = 0;
  link_set_listen_limit_ms(300);
  char reason[200];
  auto from = std::chrono::steady_clock::now();
  EXPECT_EQ(link_open(1, reason, sizeof reason), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - from,
            std::chrono::milliseconds(300));
  EXPECT_NE(std::string(reason).find("listen 127.0.0.1:0: no caller came "
                                     "within the caller's time"),
            std::string::npos)
      << reason;
}

TEST_F(Link, BadDescriptorFails) {
  command_line.link = LINK_SOCKET;
  command_line.socket_fd = 987;
  char reason[200];
  EXPECT_EQ(link_open(1, reason, sizeof reason), 1);
  EXPECT_NE(std::string(reason).find("987"), std::string::npos);
}

// --listen in a child: it tells its port on standard error, takes one
// caller, echoes one line back and leaves.
TEST_F(Link, ListenAcceptsOneCaller) {
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], 2);
    command_line.link = LINK_LISTEN;
    command_line.port = 0;
    char reason[200];
    if (link_open(1, reason, sizeof reason) != 0) _exit(3);
    std::string line;
    for (int b; (b = link_get()) >= 0 && b != '\r';) line.push_back(char(b));
    put_str("got " + line + "\xff");
    link_close();
    _exit(0);
  }
  close(err[1]);
  std::string said;
  while (said.find('\n') == std::string::npos) {
    std::string more = read_some(err[0], 1, 2000);
    if (more.empty()) break;
    said += more;
  }
  close(err[0]);
  size_t at = said.find("port ");
  ASSERT_NE(at, std::string::npos) << said;
  EXPECT_NE(said.find("127.0.0.1"), std::string::npos);
  int p = std::atoi(said.c_str() + at + 5);
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(p));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(read_some(fd, 12), offer());
  write_str(fd, "ab" + IAC + std::string("\xfb\x00", 2) + "c\r\n");
  EXPECT_EQ(read_some(fd, 9), "got abc\xff\xff");
  EXPECT_EQ(read_some(fd, 1, 2000), "");  // then the line closes
  close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// --stdio in a child whose standard input and output are pipes.
TEST_F(Link, StdioOverPipesAndEndOfInput) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    command_line.link = LINK_STDIO;
    char reason[200];
    if (link_open(1, reason, sizeof reason) != 0) _exit(3);
    int n = 0;
    for (int b; (b = link_get()) >= 0; ++n) link_put(static_cast<uint8_t>(b));
    // End of input: the carrier is gone, and so is any further output.
    if (link_carrier() != 0) _exit(4);
    link_put('!');
    link_flush();
    _exit(n == 4 ? 0 : 5);
  }
  close(in[0]);
  close(out[1]);
  // ESC and a letter from the caller are two keys (no Alt key on a line);
  // CR LF is one Enter.
  write_str(in[1], "\xff\r\n\x1bx");
  close(in[1]);
  EXPECT_EQ(read_some(out[0], 10, 2000), "\xff\r\x1bx");
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// --stdio on a terminal: raw while the door runs, restored at the end.
TEST_F(Link, StdioTerminalIsRawAndRestored) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  close_me.push_back(master);
  close_me.push_back(slave);
  struct termios before;
  tcgetattr(slave, &before);
  ASSERT_TRUE(before.c_lflag & ICANON);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(slave, 0);
    dup2(slave, 1);
    command_line.link = LINK_STDIO;
    char reason[200];
    if (link_open(1, reason, sizeof reason) != 0) _exit(3);
    link_put('R');
    link_flush();
    int b = link_get();
    platform_exit(b == 'q' ? 0 : 6);
  }
  EXPECT_EQ(read_some(master, 1), "R");
  struct termios during;
  tcgetattr(slave, &during);
  EXPECT_FALSE(during.c_lflag & ICANON);
  EXPECT_FALSE(during.c_lflag & ECHO);
  EXPECT_FALSE(during.c_lflag & ISIG);
  write_str(master, "q");
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct termios after;
  tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// --serial on a pty standing in for the modem line.
class Serial : public Link {
 protected:
  int master = -1, slave = -1;
  void SetUp() override {
    Link::SetUp();
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    close_me.push_back(slave);
    struct termios t;
    tcgetattr(slave, &t);
    cfsetispeed(&t, B2400);
    cfsetospeed(&t, B2400);
    t.c_cflag |= CLOCAL;
    t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    tcsetattr(slave, TCSANOW, &t);
    ASSERT_EQ(ptsname_r(master, command_line.serial_device,
                        sizeof command_line.serial_device),
              0);
    command_line.link = LINK_SERIAL;
    char reason[200];
    ASSERT_EQ(link_open(1, reason, sizeof reason), 0) << reason;
  }
  void TearDown() override {
    if (master >= 0) close(master);
    Link::TearDown();
  }
};

TEST_F(Serial, RawEightNoneOneSpeedKeptAndRestored) {
  struct termios s;
  tcgetattr(slave, &s);
  EXPECT_FALSE(s.c_cflag & CLOCAL);
  EXPECT_TRUE(s.c_cflag & HUPCL);
  EXPECT_EQ(s.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(s.c_cflag & (PARENB | CSTOPB));
  EXPECT_FALSE(s.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(s.c_oflag & OPOST);
  EXPECT_EQ(cfgetospeed(&s), static_cast<speed_t>(B2400));  // untouched
  put_str("\x1b[2J\xdb\n\r");
  link_flush();
  EXPECT_EQ(read_some(master, 7), "\x1b[2J\xdb\n\r");
  write_str(master, "\r\x03\xe1");
  EXPECT_EQ(get_bytes(3), "\r\x03\xe1");
  link_close();
  tcgetattr(slave, &s);
  EXPECT_TRUE(s.c_cflag & CLOCAL);  // the line's own settings are back
  EXPECT_FALSE(s.c_cflag & HUPCL);
}

TEST_F(Link, SerialLineHandedOverAsADescriptor) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  close_me.push_back(master);
  command_line.link = LINK_SERIAL;
  command_line.socket_fd = slave;
  char reason[200];
  ASSERT_EQ(link_open(1, reason, sizeof reason), 0) << reason;
  struct termios s;
  tcgetattr(slave, &s);
  EXPECT_FALSE(s.c_cflag & CLOCAL);
  EXPECT_FALSE(s.c_lflag & ICANON);
  write_str(master, "ok");
  EXPECT_EQ(get_bytes(2), "ok");
  link_reset();
  command_line.socket_fd = 555;
  EXPECT_EQ(link_open(1, reason, sizeof reason), 1);
  EXPECT_NE(std::string(reason).find("555"), std::string::npos) << reason;
}

TEST_F(Serial, DroppedLineIsCarrierLoss) {
  close(master);
  master = -1;
  EXPECT_EQ(wait_for_input(1000), 1);
  link_peek();
  EXPECT_EQ(link_carrier(), 0);
}

TEST_F(Link, LocalUseHasNoLine) {
  put_str("before");
  char reason[200];
  ASSERT_EQ(link_open(0, reason, sizeof reason), 0);
  EXPECT_EQ(link_carrier(), 0);
  EXPECT_EQ(link_has_line(), 0);
  put_str("x");
  link_flush();
  EXPECT_EQ(link_peek(), 0);
  EXPECT_EQ(link_get(), -1);
  EXPECT_EQ(link_write_calls(), 0u);
}

TEST_F(Link, ScriptCollectsAndHangsUpAfterItsInput) {
  script_link_reset();
  EXPECT_EQ(command_line.link, LINK_SCRIPT);
  script_link_input("ab", 2);
  script_link_hangup();
  put_str("out\xff");
  EXPECT_EQ(script_link_output_len(), 0u);  // buffered until flushed
  EXPECT_EQ(wait_for_input(1000), 1);       // flushes first
  EXPECT_EQ(std::string(script_link_text()), "out\xff");
  EXPECT_EQ(link_carrier(), 1);
  EXPECT_EQ(link_get(), 'a');
  EXPECT_EQ(link_get(), 'b');
  EXPECT_EQ(link_peek(), 0);
  EXPECT_EQ(link_carrier(), 0);
  EXPECT_EQ(link_get(), -1);
  put_str("dead");
  link_flush();
  EXPECT_EQ(std::string(script_link_text()), "out\xff");
  char buf[2];
  EXPECT_EQ(script_link_output(buf, sizeof buf), 4u);
  EXPECT_EQ(buf[0], 'o');
}

}  // namespace
