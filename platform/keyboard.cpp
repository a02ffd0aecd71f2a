// The sysop's local keyboard: a queue of PC keyboard codes fed by the
// attached terminal (through the key decoder) and by the test script.  The
// terminal itself is opened by terminal.cpp; decoding is keydecode.cpp's.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

enum { QUEUE_SIZE = 256 };

uint16_t queue[QUEUE_SIZE];
size_t head = 0, count = 0;
KeyDecoder decoder;
int decoder_ready = 0;

void push_all(const uint16_t* keys, int n) {
  for (int i = 0; i < n; ++i) kbd_queue_push(keys[i]);
}

// Reads what the terminal has, without waiting, and decodes it; a pending
// lone ESC is finished once its time is up.
void fill() {
  if (!decoder_ready) {
    keydec_reset(&decoder);
    decoder_ready = 1;
  }
  uint16_t keys[3];
  int fd = terminal_fd();
  if (fd >= 0) {
    struct pollfd pfd = {fd, POLLIN, 0};
    if (poll(&pfd, 1, 0) > 0) {
      uint8_t buf[256];
      ssize_t n = read(fd, buf, sizeof buf);
      int64_t now = clock_monotonic_ms();
      for (ssize_t i = 0; i < n; ++i) {
        push_all(keys, keydec_feed(&decoder, buf[i], now, keys));
      }
      // The sysop's terminal has gone away: the mirror goes with it.
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        terminal_restore();
      }
    }
  }
  push_all(keys, keydec_tick(&decoder, clock_monotonic_ms(), keys));
}

}  // namespace

void kbd_queue_push(uint16_t code) {
  if (count == QUEUE_SIZE) return;  // a sysop cannot type that far ahead
  queue[(head + count) % QUEUE_SIZE] = code;
  ++count;
}

void kbd_queue_clear() {
  head = count = 0;
  keydec_reset(&decoder);
  decoder_ready = 1;
}

int kbd_peek() {
  if (count == 0) fill();
  return count > 0;
}

uint16_t kbd_read() {
  for (;;) {
    if (count == 0) fill();
    if (count > 0) {
      uint16_t code = queue[head];
      head = (head + 1) % QUEUE_SIZE;
      --count;
      return code;
    }
    int fd = terminal_fd();
    if (fd < 0) return 0;  // no keyboard to wait on
    int64_t deadline = kbd_deadline_ms();
    int timeout = -1;
    if (deadline >= 0) {
      int64_t left = deadline - clock_monotonic_ms();
      timeout = left < 0 ? 0 : static_cast<int>(left);
    }
    struct pollfd pfd = {fd, POLLIN, 0};
    if (poll(&pfd, 1, timeout) < 0 && errno == EINTR && !link_carrier() &&
        link_has_line()) {
      return 0;  // the line went while waiting: let the door see it
    }
  }
}

int kbd_input_fd() {
  return terminal_fd();
}

int kbd_read_ready() {
  fill();
  return count > 0;
}

int64_t kbd_deadline_ms() {
  if (!decoder_ready) return -1;
  return keydec_deadline(&decoder);
}
