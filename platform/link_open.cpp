// Opening and releasing the descriptor backends of the caller's line:
// standard input/output, an inherited socket, a connection to a waiting
// BBS, one accepted connection (a port scan passed over), and a serial
// device.  What flows over the descriptors afterwards is link.cpp's
// business.
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

struct termios serial_saved;
int bound_port = 0;
int64_t listen_limit_ms = -1;

void say(char* reason, size_t len, const char* what, const char* detail) {
  if (len > 0) std::snprintf(reason, len, "%s: %s", what, detail);
}

int fd_is_open(int fd) {
  return fd >= 0 && fcntl(fd, F_GETFD) != -1;
}

// /dev/null (character device 1, 3) is never a caller: a BBS that hands the
// door its own standard input/output (a socket-type door set up with a
// drop file that names no socket) would have the door end at once, as if
// the caller had hung up.
int fd_is_null(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == makedev(1, 3);
}

// TCP keep-alive on a caller's socket: after a minute without traffic the
// system probes the peer three times, ten seconds apart, and a peer that
// vanished without a word (a dead router, a dropped modem behind a
// gateway) ends the connection, which the line reads as a lost carrier.
// Other descriptors refuse the options; that is no failure.
void keep_alive(int fd) {
  const int on = 1, idle = 60, interval = 10, probes = 3;
  if (setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) return;
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

// Lets a serial line send what it has queued before its settings go back,
// as long as it keeps sending: a line that sends nothing for the stall
// time (flow control held, no carrier) has the rest thrown away.
void drain_serial(int fd) {
  int queued = -1;
  int64_t moved_at = clock_monotonic_ms();
  for (;;) {
    int now_queued = 0;
    if (ioctl(fd, TIOCOUTQ, &now_queued) != 0 || now_queued <= 0) return;
    if (queued < 0 || now_queued < queued) moved_at = clock_monotonic_ms();
    queued = now_queued;
    if (clock_monotonic_ms() - moved_at >= LINK_STALL_MS) break;
    poll(nullptr, 0, 20);
  }
  tcflush(fd, TCOFLUSH);
}

int port_of(const struct sockaddr_storage* ss) {
  if (ss->ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in*>(ss)->sin_port);
  }
  if (ss->ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(ss)->sin6_port);
  }
  return 0;
}

int lookup(const char* host, int port, int passive, struct addrinfo** out,
           char* reason, size_t len) {
  char service[16];
  std::snprintf(service, sizeof service, "%d", port);
  struct addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
  int rc = getaddrinfo(host, service, &hints, out);
  if (rc != 0) {
    char what[300];
    std::snprintf(what, sizeof what, "%s %s:%d", passive ? "listen" : "connect",
                  host, port);
    say(reason, len, what, gai_strerror(rc));
    return 1;
  }
  return 0;
}

int open_connect(LinkFds* fds, char* reason, size_t len) {
  struct addrinfo* list = nullptr;
  if (lookup(command_line.host, command_line.port, 0, &list, reason, len)) {
    return 1;
  }
  int fd = -1;
  int err = 0;
  for (struct addrinfo* a = list; a != nullptr && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      err = errno;
      continue;
    }
    int rc = connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc < 0 && errno == EINTR && link_carrier()) {
      // Interrupted by a signal that is not a hang-up: the connection
      // goes on being made; wait for its outcome.
      struct pollfd p = {fd, POLLOUT, 0};
      int soerr = 0;
      socklen_t sl = sizeof soerr;
      while (poll(&p, 1, -1) < 0 && errno == EINTR && link_carrier()) {
      }
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &sl);
      rc = soerr == 0 && (p.revents & POLLOUT) ? 0 : -1;
      errno = soerr != 0 ? soerr : EINTR;
    }
    if (rc < 0) {
      err = errno;
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(list);
  if (fd < 0) {
    char what[300];
    std::snprintf(what, sizeof what, "connect %s:%d", command_line.host,
                  command_line.port);
    say(reason, len, what, std::strerror(err));
    return 1;
  }
  keep_alive(fd);
  fds->in_fd = fds->out_fd = fd;
  fds->owns = 1;
  return 0;
}

enum Screened { SCREEN_CALLER, SCREEN_GONE, SCREEN_HUNG_UP };

// Tells a caller from a connection that only looks at the port: the
// telnet offer goes out at once (offer set), then the first byte from the
// connection, or the settle time passing with it still open, makes it the
// caller; a close or a reset before either is no caller.  The byte stays
// queued for the line.
Screened screen_connection(int fd, int offer) {
  if (offer) send(fd, telnet_offer, sizeof telnet_offer, MSG_NOSIGNAL);
  int64_t until = clock_monotonic_ms() + LISTEN_SETTLE_MS;
  for (;;) {
    int64_t left = until - clock_monotonic_ms();
    if (left <= 0) return SCREEN_CALLER;
    struct pollfd p = {fd, POLLIN | POLLRDHUP, 0};
    int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) {
      if (!link_carrier()) return SCREEN_HUNG_UP;
      continue;
    }
    if (r <= 0) return SCREEN_CALLER;
    uint8_t b;
    ssize_t n = recv(fd, &b, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) return SCREEN_CALLER;
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    return SCREEN_GONE;
  }
}

// Waits for the next connection on lfd until give_up (monotonic, negative
// for no bound).  The connection, or -1 with errno (ETIMEDOUT when the
// bound passed).
int next_connection(int lfd, int64_t give_up) {
  for (;;) {
    int timeout = -1;
    if (give_up >= 0) {
      int64_t left = give_up - clock_monotonic_ms();
      timeout = left <= 0          ? 0
                : left > INT32_MAX ? INT32_MAX
                                   : static_cast<int>(left);
    }
    struct pollfd p = {lfd, POLLIN, 0};
    int r = poll(&p, 1, timeout);
    if (r < 0) {
      if (errno == EINTR && link_carrier()) continue;
      return -1;
    }
    if (r == 0) {
      errno = ETIMEDOUT;
      return -1;
    }
    int fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return fd;
    // Gone again before it was taken, or a signal that is no hang-up.
    if (errno == EAGAIN || errno == ECONNABORTED ||
        (errno == EINTR && link_carrier()))
      continue;
    return -1;
  }
}

int open_listen(LinkFds* fds, char* reason, size_t len) {
  const char* host = command_line.host[0] ? command_line.host : "127.0.0.1";
  struct addrinfo* list = nullptr;
  if (lookup(host, command_line.port, 1, &list, reason, len)) return 1;
  int lfd = -1;
  int err = 0;
  for (struct addrinfo* a = list; a != nullptr && lfd < 0; a = a->ai_next) {
    lfd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                 a->ai_protocol);
    if (lfd < 0) {
      err = errno;
      continue;
    }
    int one = 1;
    setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(lfd, a->ai_addr, a->ai_addrlen) < 0 || listen(lfd, 4) < 0) {
      err = errno;
      close(lfd);
      lfd = -1;
    }
  }
  freeaddrinfo(list);
  char what[300];
  std::snprintf(what, sizeof what, "listen %s:%d", host, command_line.port);
  if (lfd < 0) {
    say(reason, len, what, std::strerror(err));
    return 1;
  }
  struct sockaddr_storage ss;
  socklen_t sl = sizeof ss;
  if (getsockname(lfd, reinterpret_cast<sockaddr*>(&ss), &sl) == 0) {
    bound_port = port_of(&ss);
  }
  std::fprintf(stderr, "holddraw: waiting for a caller on %s port %d\n", host,
               bound_port);
  int offer = command_line_telnet(LINK_LISTEN);
  int64_t give_up =
      listen_limit_ms >= 0 ? clock_monotonic_ms() + listen_limit_ms : -1;
  int fd;
  for (;;) {
    fd = next_connection(lfd, give_up);
    if (fd < 0) break;
    Screened seen = screen_connection(fd, offer);
    if (seen == SCREEN_CALLER) break;
    close(fd);
    fd = -1;
    if (seen == SCREEN_HUNG_UP) {
      errno = EINTR;
      break;
    }
    std::fprintf(stderr,
                 "holddraw: a connection closed before it sent anything (a "
                 "port scan?); still waiting for a caller\n");
  }
  err = errno;
  close(lfd);
  if (fd < 0) {
    say(reason, len, what,
        err == ETIMEDOUT ? "no caller came within the caller's time"
                         : std::strerror(err));
    return 1;
  }
  keep_alive(fd);
  fds->in_fd = fds->out_fd = fd;
  fds->owns = 1;
  fds->offered = static_cast<uint8_t>(offer);
  return 0;
}

// A serial device by name, or (no name) the serial descriptor the BBS
// handed over in command_line.socket_fd.
int open_serial(LinkFds* fds, char* reason, size_t len) {
  const char* dev = command_line.serial_device;
  int fd;
  char what[32];
  if (dev[0] == '\0') {
    fd = command_line.socket_fd;
    std::snprintf(what, sizeof what, "serial descriptor %d", fd);
    dev = what;
    if (!fd_is_open(fd)) {
      say(reason, len, dev, "not open");
      return 1;
    }
  } else {
    fd = open(dev, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      say(reason, len, dev, std::strerror(errno));
      return 1;
    }
  }
  struct termios t;
  if (tcgetattr(fd, &t) != 0) {
    say(reason, len, dev, std::strerror(errno));
    close(fd);
    return 1;
  }
  serial_saved = t;
  // Raw 8N1; the speed stays as the BBS set it.  The modem's carrier is
  // watched (CLOCAL off) and the line hangs up when closed (HUPCL).
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP |
                                      INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CLOCAL);
  t.c_cflag |= CS8 | CREAD | HUPCL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    say(reason, len, dev, std::strerror(errno));
    close(fd);
    return 1;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl != -1) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  fds->in_fd = fds->out_fd = fd;
  fds->owns = 1;
  fds->serial = 1;
  return 0;
}

}  // namespace

int link_open_fds(LinkKind kind, LinkFds* fds, char* reason, size_t len) {
  std::memset(fds, 0, sizeof *fds);
  fds->in_fd = fds->out_fd = -1;
  switch (kind) {
    case LINK_STDIO:
      if (!fd_is_open(0) || !fd_is_open(1)) {
        say(reason, len, "standard input/output", "not open");
        return 1;
      }
      if (fd_is_null(0) || fd_is_null(1)) {
        say(reason, len, "standard input/output",
            "is /dev/null, not the caller's line");
        return 1;
      }
      fds->in_fd = 0;
      fds->out_fd = 1;
      if (isatty(0) && tty_make_raw(0) == 0) fds->raw_tty = 1;
      keep_alive(0);  // sockets as standard input and output (inetd)
      keep_alive(1);
      return 0;
    case LINK_SOCKET: {
      int fd = command_line.socket_fd;
      if (!fd_is_open(fd)) {
        char what[32];
        std::snprintf(what, sizeof what, "socket %d", fd);
        say(reason, len, what, "not open");
        return 1;
      }
      keep_alive(fd);
      fds->in_fd = fds->out_fd = fd;
      fds->owns = 1;
      return 0;
    }
    case LINK_CONNECT:
      return open_connect(fds, reason, len);
    case LINK_LISTEN:
      return open_listen(fds, reason, len);
    case LINK_SERIAL:
      return open_serial(fds, reason, len);
    default:
      say(reason, len, "link", "no such kind of line");
      return 1;
  }
}

void link_release_fds(LinkFds* fds) {
  if (fds->serial && fds->in_fd >= 0) {
    drain_serial(fds->in_fd);
    tcsetattr(fds->in_fd, TCSANOW, &serial_saved);
  }
  if (fds->raw_tty) tty_restore(fds->in_fd);
  if (fds->owns) {
    if (fds->in_fd >= 0) close(fds->in_fd);
    if (fds->out_fd >= 0 && fds->out_fd != fds->in_fd) close(fds->out_fd);
  }
  std::memset(fds, 0, sizeof *fds);
  fds->in_fd = fds->out_fd = -1;
}

int link_serial_dcd(int fd) {
  int status = 0;
  if (ioctl(fd, TIOCMGET, &status) != 0) return -1;
  return (status & TIOCM_CAR) ? 1 : 0;
}

int link_bound_port() {
  return bound_port;
}

void link_set_listen_limit_ms(int64_t ms) {
  listen_limit_ms = ms;
}

int link_handle_is_socket(int fd) {
  struct stat st;
  return fd_is_open(fd) && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}
