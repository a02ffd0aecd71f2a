// The caller's line: one transmit buffer, one receive queue, the carrier
// flag (lost also when the line takes no output for a minute, and waking
// the wait at a hang-up) and the dispatch to the backend in use (local
// use, a descriptor pair, or the test script).  Opening the descriptor backends
// lives in link_open.cpp; the protocol and charset rules in
// telnet.cpp/charset.cpp, the caller's keys (escape sequences, DEL) in
// keydecode.cpp.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/platform.h"

namespace {

enum Backend : uint8_t {
  BACKEND_UNOPENED = 0,  // before link_open: output is kept for later
  BACKEND_LOCAL,         // local use: no line at all
  BACKEND_FD,            // a descriptor pair (stdio, socket, serial)
  BACKEND_SCRIPT,        // the test script
  BACKEND_CLOSED,        // after link_close: nothing more goes out
};

enum { RX_SIZE = 8192 };

struct Link {
  Backend backend;
  LinkFds fds;
  int telnet;
  int utf8;
  TelnetDecoder tel;
  KeyDecoder keys;  // the caller's keys: charset, sequences, DEL
  uint8_t tx[LINK_TX_BUFFER];
  size_t tx_len;
  uint8_t early[LINK_TX_BUFFER];  // raw output written before the open
  size_t early_len;
  uint8_t rx[RX_SIZE];  // decoded bytes from the caller (ring)
  size_t rx_head, rx_count;
  uint64_t writes;
  uint64_t bytes;
};

Link lk;
volatile sig_atomic_t carrier_flag = 1;
// Set once the caller's line is standard input/output: at the end a host
// that reads the door's terminal late is given time to take the last bytes.
int stdio_line = 0;

// Unix 98 pseudo-terminal slaves (/dev/pts/N) have majors 136 to 143.
int is_pty_slave(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
  unsigned int m = major(st.st_rdev);
  return m >= 136 && m <= 143;
}

// Turns readable at a hang-up (see WakePipe).
WakePipe wake = {{-1, -1}, 0};

void rx_push(uint8_t b) {
  if (lk.rx_count == RX_SIZE) return;  // never: reads are sized to fit
  lk.rx[(lk.rx_head + lk.rx_count) % RX_SIZE] = b;
  ++lk.rx_count;
}

int rx_pop() {
  if (lk.rx_count == 0) return -1;
  uint8_t b = lk.rx[lk.rx_head];
  lk.rx_head = (lk.rx_head + 1) % RX_SIZE;
  --lk.rx_count;
  return b;
}

// Bytes for the line as they are, no encoding (telnet offers, replies).
void tx_raw(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (lk.tx_len == LINK_TX_BUFFER) link_flush();
    lk.tx[lk.tx_len++] = p[i];
  }
}

// Received line bytes through the telnet and charset decoders.
void take_received(const uint8_t* p, size_t n) {
  uint8_t data[512];
  uint8_t reply[3 * sizeof data];
  while (n > 0) {
    size_t chunk = n < sizeof data ? n : sizeof data;
    size_t count = chunk;
    if (lk.telnet) {
      size_t reply_len = 0;
      count = telnet_decode(&lk.tel, p, chunk, data, reply, &reply_len);
      if (reply_len > 0) tx_raw(reply, reply_len);
    } else {
      std::memcpy(data, p, chunk);
    }
    int64_t now = clock_monotonic_ms();
    uint16_t keys[3];
    for (size_t i = 0; i < count; ++i) {
      int k = keydec_feed(&lk.keys, data[i], now, keys);
      for (int j = 0; j < k; ++j) rx_push(static_cast<uint8_t>(keys[j]));
    }
    p += chunk;
    n -= chunk;
  }
}

// A lone ESC from the caller becomes a key once its time is up, or at
// once when the line has ended (nothing can follow it then).
void finish_keys(int ended) {
  uint16_t keys[3];
  int64_t now = clock_monotonic_ms();
  int64_t due = keydec_deadline(&lk.keys);
  if (ended && due > now) now = due;
  int k = keydec_tick(&lk.keys, now, keys);
  for (int j = 0; j < k; ++j) rx_push(static_cast<uint8_t>(keys[j]));
}

// One read of what the descriptor has; 0 bytes or an error other than an
// interruption means the caller is gone.
void read_fd() {
  struct pollfd pfd = {lk.fds.in_fd, POLLIN, 0};
  if (poll(&pfd, 1, 0) <= 0) return;
  uint8_t buf[RX_SIZE];
  // Room for the bytes read and for those the key decoder still holds.
  size_t held = sizeof lk.keys.seq + 2;
  if (lk.rx_count + held >= RX_SIZE) return;
  size_t room = RX_SIZE - lk.rx_count - held;
  ssize_t n = read(lk.fds.in_fd, buf, room < sizeof buf ? room : sizeof buf);
  if (n > 0) {
    take_received(buf, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    finish_keys(1);
    link_hangup();
  }
}

void pull_script() {
  while (script_rx_pending() && lk.rx_count < RX_SIZE) {
    uint8_t b = static_cast<uint8_t>(script_rx_take());
    take_received(&b, 1);
  }
  if (script_rx_hung_up()) finish_keys(1);
  if (lk.rx_count == 0 && script_rx_hung_up()) link_hangup();
}

// The serial line's carrier: DCD as the modem reports it.
void check_dcd() {
  if (lk.backend == BACKEND_FD && lk.fds.serial && carrier_flag &&
      link_serial_dcd(lk.fds.in_fd) == 0) {
    link_hangup();
  }
}

void fill() {
  if (lk.backend == BACKEND_FD) {
    check_dcd();
    if (carrier_flag) read_fd();
  } else if (lk.backend == BACKEND_SCRIPT) {
    pull_script();
  }
  if (lk.backend == BACKEND_FD || lk.backend == BACKEND_SCRIPT) finish_keys(0);
}

// Sends n bytes; a line that takes none of them for LINK_STALL_MS (the
// caller stopped reading, the BBS stopped passing output on) is lost.
void write_fd(const uint8_t* p, size_t n) {
  size_t off = 0;
  int64_t moved_at = clock_monotonic_ms();
  interrupt_ticker(1000);  // a write() the line does not take returns
  while (off < n && carrier_flag) {
    ssize_t w = write(lk.fds.out_fd, p + off, n - off);
    ++lk.writes;
    if (w > 0) {
      off += static_cast<size_t>(w);
      lk.bytes += static_cast<uint64_t>(w);
      moved_at = clock_monotonic_ms();
      continue;
    }
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor its owner made non-blocking: wait until it takes more.
      int64_t left = moved_at + LINK_STALL_MS - clock_monotonic_ms();
      struct pollfd pfd = {lk.fds.out_fd, POLLOUT, 0};
      int r = poll(&pfd, 1, left > 0 ? static_cast<int>(left) : 0);
      if (r > 0 && (pfd.revents & (POLLERR | POLLHUP))) link_hangup();
    } else if (w < 0 && errno != EINTR) {
      link_hangup();  // EPIPE, ECONNRESET, EIO: the caller is gone
      break;
    }
    // Interrupted (the ticker, or a hang-up signal that clears the flag).
    if (clock_monotonic_ms() - moved_at >= LINK_STALL_MS) link_hangup();
  }
  interrupt_ticker(0);
}

}  // namespace

void link_reset() {
  if (lk.backend == BACKEND_FD) link_release_fds(&lk.fds);
  std::memset(&lk, 0, sizeof lk);
  lk.fds.in_fd = -1;
  lk.fds.out_fd = -1;
  carrier_flag = 1;
  stdio_line = 0;
  wake_pipe_drain(&wake);
  link_set_listen_limit_ms(-1);
}

int link_open(int com_port, char* reason, size_t reason_len) {
  if (reason_len > 0) reason[0] = '\0';
  if (lk.backend == BACKEND_SCRIPT || lk.backend == BACKEND_FD ||
      lk.backend == BACKEND_LOCAL) {
    return 0;  // opened once; later calls change nothing
  }
  LinkKind kind = command_line.link;
  if (kind == LINK_AUTO) kind = com_port == 0 ? LINK_AUTO : LINK_STDIO;
  if (kind == LINK_AUTO) {
    lk.backend = BACKEND_LOCAL;
    lk.early_len = 0;
    return 0;
  }
  if (kind == LINK_STDIO) stdio_line = 1;
  if (kind == LINK_SCRIPT) {
    lk.backend = BACKEND_SCRIPT;
  } else {
    signal(SIGPIPE, SIG_IGN);
    if (link_open_fds(kind, &lk.fds, reason, reason_len) != 0) return 1;
    lk.backend = BACKEND_FD;
  }
  lk.telnet = command_line_telnet(kind);
  lk.utf8 = command_line.charset == CHARSET_UTF8;
  telnet_reset(&lk.tel);
  keydec_reset_caller(&lk.keys, lk.utf8);
  if (lk.telnet && !lk.fds.offered) tx_raw(telnet_offer, sizeof telnet_offer);
  size_t early = lk.early_len;
  lk.early_len = 0;
  for (size_t i = 0; i < early; ++i) link_put(lk.early[i]);
  link_flush();
  if (lk.backend == BACKEND_FD) check_dcd();
  return 0;
}

void link_close() {
  if (lk.backend == BACKEND_CLOSED || lk.backend == BACKEND_LOCAL) return;
  link_flush();
  if (lk.backend == BACKEND_FD) link_release_fds(&lk.fds);
  lk.backend = BACKEND_CLOSED;
  lk.tx_len = 0;
  lk.rx_count = 0;
}

void link_put(uint8_t byte) {
  switch (lk.backend) {
    case BACKEND_UNOPENED:
      if (lk.early_len < LINK_TX_BUFFER) lk.early[lk.early_len++] = byte;
      return;
    case BACKEND_FD:
    case BACKEND_SCRIPT:
      break;
    default:
      return;
  }
  if (!carrier_flag) return;  // nothing more is written to a dead line
  uint8_t cp[4];
  size_t n = 1;
  cp[0] = byte;
  if (lk.utf8) n = charset_encode_utf8(byte, cp);
  if (lk.tx_len + 2 * n > LINK_TX_BUFFER) link_flush();
  for (size_t i = 0; i < n; ++i) {
    if (lk.telnet) {
      lk.tx_len += telnet_encode(cp[i], lk.tx + lk.tx_len);
    } else {
      lk.tx[lk.tx_len++] = cp[i];
    }
  }
#ifdef HOLDDRAW_BYTE_BASELINE
  // Benchmark builds only: every byte leaves on its own, as through a
  // driver called once per byte, to be measured against the buffered line.
  link_flush();
#endif
}

void link_flush() {
  if (lk.tx_len == 0) return;
  size_t n = lk.tx_len;
  lk.tx_len = 0;
  if (!carrier_flag) return;
  if (lk.backend == BACKEND_FD) {
    write_fd(lk.tx, n);
  } else if (lk.backend == BACKEND_SCRIPT) {
    script_tx_capture(lk.tx, n);
    ++lk.writes;
    lk.bytes += n;
  }
}

int link_peek() {
  if (lk.rx_count > 0) return 1;
  fill();
  return lk.rx_count > 0;
}

int link_get() {
  for (;;) {
    int b = rx_pop();
    if (b >= 0) return b;
    if (!carrier_flag) return -1;
    if (lk.backend == BACKEND_SCRIPT) {
      pull_script();
      if (lk.rx_count == 0) return -1;  // the script has nothing more
      continue;
    }
    if (lk.backend != BACKEND_FD) return -1;
    link_flush();
    struct pollfd pfd = {lk.fds.in_fd, POLLIN, 0};
    int r = poll(&pfd, 1, -1);
    if (r < 0 && errno != EINTR) {
      link_hangup();
    } else if (r > 0) {
      fill();
    }
  }
}

int link_carrier() {
  switch (lk.backend) {
    case BACKEND_UNOPENED:  // the BBS has the caller on the line
    case BACKEND_FD:
    case BACKEND_SCRIPT:
    case BACKEND_CLOSED:  // released, not hung up: the caller is still there
      return carrier_flag ? 1 : 0;
    default:
      return 0;
  }
}

uint64_t link_write_calls() {
  return lk.writes;
}
uint64_t link_bytes_sent() {
  return lk.bytes;
}

int link_has_line() {
  return lk.backend == BACKEND_FD || lk.backend == BACKEND_SCRIPT;
}

int link_input_fd() {
  return lk.backend == BACKEND_FD && carrier_flag ? lk.fds.in_fd : -1;
}

int link_read_ready() {
  fill();
  return lk.rx_count > 0 || !carrier_flag;
}

void link_hangup() {
  int saved = errno;  // a signal handler must leave errno as it found it
  carrier_flag = 0;
  wake_pipe_poke(&wake);
  errno = saved;
}

void link_linger() {
  if (!carrier_flag || (!stdio_line && command_line.link != LINK_STDIO)) return;
  int fd = is_pty_slave(1) ? 1 : is_pty_slave(2) ? 2 : -1;
  if (fd < 0) return;
  // Until the terminal has taken what was written (bounded: a terminal
  // nobody reads is not waited for), then the short while.  Linux hands a
  // pty's bytes straight to the host's side, so the drain finds nothing
  // queued there even when the host has read nothing: the short while is
  // what gives a late host its time.
  int64_t start = clock_monotonic_ms();
  int queued = 0;
  while (carrier_flag && ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 &&
         clock_monotonic_ms() - start < LINK_LINGER_DRAIN_MS)
    clock_sleep_ms(5);
  if (queued == 0) tcdrain(fd);
  start = clock_monotonic_ms();
  while (carrier_flag && clock_monotonic_ms() - start < LINK_LINGER_MS)
    clock_sleep_ms(10);
}

int line_hung_up() {
  // A helper's descriptors are /dev/null: what it would read there is no
  // word about the caller's line, which the door watches.
  if (worker_is_helper()) return 0;
  if (carrier_flag) fill();
  return carrier_flag ? 0 : 1;
}

int link_wake_fd() {
  int made = wake.owner == getpid();
  int fd = wake_pipe_fd(&wake);
  if (!made && !carrier_flag) wake_pipe_poke(&wake);
  return fd;
}

int64_t link_deadline_ms() {
  if (lk.backend != BACKEND_FD && lk.backend != BACKEND_SCRIPT) return -1;
  return keydec_deadline(&lk.keys);
}

int link_listen_port() {
  return link_bound_port();
}
