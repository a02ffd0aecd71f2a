// The door's one blocking wait: everything queued goes out, the sysop's
// screen is drawn, then one poll() sleeps on the caller's line, the local
// keyboard and the hang-up wake-up together until input, a hang-up or the
// timeout.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

// 1 when a key or a hang-up is there for the door.  Asking whether the
// line is gone reads what the line has, so the caller's keys are looked
// for after it: keys it took in must wake the door, not wait in the
// buffer while poll() sleeps on a line that has nothing more to read.
int input_waiting() {
  if (line_hung_up()) return 1;
  return link_peek() || kbd_peek();
}

// Reads what the ready descriptors have.  1 when input (or a hang-up) is
// now there for the door.
int take_ready(struct pollfd* fds, int n, int link_slot, int kbd_slot) {
  int ready = 0;
  for (int i = 0; i < n; ++i) {
    if (fds[i].revents == 0) continue;
    if (i == link_slot && link_read_ready()) ready = 1;
    if (i == kbd_slot && kbd_read_ready()) ready = 1;
  }
  return ready || input_waiting();
}

}  // namespace

int wait_for_input(int timeout_ms) {
  link_flush();
  console_present();
  if (input_waiting()) return 1;
#ifdef HOLDDRAW_POLL_BASELINE
  // Benchmark builds only: a wait that never sleeps, as a door that polls
  // its driver without pause would, to be measured against the real one.
  (void)timeout_ms;
  return 0;
#endif
  int64_t start = clock_monotonic_ms();
  for (;;) {
    if (input_waiting()) return 1;
    struct pollfd fds[4];
    int n = 0, link_slot = -1, kbd_slot = -1;
    int lfd = link_input_fd();
    if (lfd >= 0) {
      fds[n] = {lfd, POLLIN, 0};
      link_slot = n++;
    }
    int kfd = kbd_input_fd();
    if (kfd >= 0) {
      fds[n] = {kfd, POLLIN, 0};
      kbd_slot = n++;
    }
    int inputs = n;  // the wake-up alone is no source of input
    int wfd = link_wake_fd();
    if (wfd >= 0) fds[n++] = {wfd, POLLIN, 0};
    int resize_slot = -1;  // the sysop's terminal resized: drawn again
    int rfd =
        terminal_attached() && !clock_is_fake() ? terminal_resize_fd() : -1;
    if (rfd >= 0) {
      fds[n] = {rfd, POLLIN, 0};
      resize_slot = n++;
    }
    int64_t now = clock_monotonic_ms();
    int wait = -1;
    if (timeout_ms >= 0) {
      int64_t left = start + timeout_ms - now;
      wait = left < 0 ? 0 : static_cast<int>(left);
    }
    int64_t esc = kbd_deadline_ms();
    int64_t caller_esc = link_deadline_ms();
    if (caller_esc >= 0 && (esc < 0 || caller_esc < esc)) esc = caller_esc;
    if (esc >= 0) {
      int64_t left = esc - now;
      int w = left < 0 ? 0 : static_cast<int>(left);
      if (wait < 0 || w < wait) wait = w;
    }

    if (clock_is_fake()) {
      // Fake time passes at once: see what real descriptors have, and if
      // nothing, the whole timeout goes by.
      int r = n > 0 ? poll(fds, n, 0) : 0;
      if (r > 0) {
        if (take_ready(fds, n, link_slot, kbd_slot)) return 1;
        continue;
      }
      if (timeout_ms < 0 && inputs > 0) {
        if (poll(fds, n, -1) > 0 && take_ready(fds, n, link_slot, kbd_slot)) {
          return 1;
        }
        continue;
      }
      if (timeout_ms > 0) clock_advance_ms(start + timeout_ms - now);
      return kbd_peek() || link_peek() ? 1 : 0;
    }

    int r = poll(n > 0 ? fds : nullptr, static_cast<nfds_t>(n), wait);
    if (r < 0) {
      if (errno == EINTR) return 1;  // a hang-up signal: the door looks
      return 0;
    }
    if (r > 0 && take_ready(fds, n, link_slot, kbd_slot)) return 1;
    if (r > 0 && resize_slot >= 0 && fds[resize_slot].revents != 0)
      terminal_take_resize();
    if (esc >= 0 && clock_monotonic_ms() >= esc &&
        (kbd_read_ready() || link_read_ready())) {
      return 1;
    }
    if (input_waiting()) return 1;
    if (timeout_ms >= 0 && clock_monotonic_ms() >= start + timeout_ms) {
      return 0;
    }
  }
}

int wake_pipe_fd(WakePipe* w) {
  if (w->owner != getpid()) {
    if (w->fds[0] >= 0) close(w->fds[0]);
    if (w->fds[1] >= 0) close(w->fds[1]);
    w->fds[0] = w->fds[1] = -1;
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
    w->fds[0] = fds[0];
    w->fds[1] = fds[1];
    w->owner = getpid();
  }
  return w->fds[0];
}

void wake_pipe_poke(WakePipe* w) {
  if (w->owner != getpid() || w->fds[1] < 0) return;
  int saved = errno;
  char b = 1;
  ssize_t n = write(w->fds[1], &b, 1);  // full: it is readable already
  (void)n;
  errno = saved;
}

void wake_pipe_drain(WakePipe* w) {
  if (w->owner != getpid() || w->fds[0] < 0) return;
  char buf[64];
  while (read(w->fds[0], buf, sizeof buf) > 0) {
  }
}
