// Waiting for a byte-range lock another node holds: one blocking request
// the kernel ends when the holder lets go, bounded by a window and cut short
// by a hang-up.  Also opening a lock file safely.  Which lock a caller
// needs, and what it guards, is the caller's.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

// A blocked request is interrupted this often to look at the line and the
// window; the holder's release itself wakes it at once.
constexpr int TICK_MS = 50;
// In tests on the fake clock the same tick passes in a real millisecond.
constexpr int FAKE_TICK_REAL_MS = 1;

int64_t hangup_seen_ms = -1;  // when a wait first saw the caller gone

int request(int fd, int cmd, short type, int64_t at) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(at);
  fl.l_len = 1;
  return fcntl(fd, cmd, &fl);
}

int unavailable(int err) {
  return err == ENOLCK || err == EOPNOTSUPP || err == EINVAL;
}

}  // namespace

int hangup_grace_over() {
  if (!line_hung_up()) return 0;
  int64_t now = clock_monotonic_ms();
  if (hangup_seen_ms < 0) hangup_seen_ms = now;
  return now - hangup_seen_ms >= LOCK_HANGUP_GRACE_MS ? 1 : 0;
}

LockWaitResult lock_wait(int fd, int exclusive, int64_t at, int window_ms) {
  short type = exclusive ? F_WRLCK : F_RDLCK;
  if (request(fd, F_OFD_SETLK, type, at) == 0) return LOCK_WAIT_TAKEN;
  if (errno != EAGAIN && errno != EACCES && errno != EINTR)
    return unavailable(errno) ? LOCK_WAIT_UNAVAILABLE : LOCK_WAIT_FAILED;
  int64_t start = clock_monotonic_ms();
  for (;;) {
    if (hangup_grace_over()) return LOCK_WAIT_HUNG_UP;
    int64_t now = clock_monotonic_ms();
    if (now - start >= window_ms) return LOCK_WAIT_TIMED_OUT;
    int fake = clock_is_fake();
    int64_t left = window_ms - (now - start);
    int tick = fake ? FAKE_TICK_REAL_MS
                    : static_cast<int>(left < TICK_MS ? left : TICK_MS);
    interrupt_ticker(tick);
    int rc = request(fd, F_OFD_SETLKW, type, at);
    int err = errno;
    interrupt_ticker(0);
    if (rc == 0) return LOCK_WAIT_TAKEN;
    if (err != EINTR && err != EDEADLK)
      return unavailable(err) ? LOCK_WAIT_UNAVAILABLE : LOCK_WAIT_FAILED;
    if (fake) clock_advance_ms(TICK_MS);
  }
}

void lock_wait_reset() {
  hangup_seen_ms = -1;
}

int lock_file_open(const char* path, char* reason, size_t len) {
  // No truncation (the file holds nothing; another node's lock stays
  // whole), never through a link, never blocking on a planted FIFO.
  int fd = share_open_fd(path, O_RDWR | O_CREAT, FILE_NODES_ONLY);
  if (fd < 0) std::snprintf(reason, len, "%s", share_failure_reason());
  return fd;
}

int lock_file_check(const char* path, char* reason, size_t len) {
  // Read-only: what is checked is the file's kind and mode, not whether
  // the disk takes writes now (that is the save's to find and report).
  int fd = share_open_fd(path, O_RDONLY, FILE_NODES_ONLY);
  if (fd >= 0) {
    close(fd);
    return 0;
  }
  if (errno == ENOENT) return 0;
  std::snprintf(reason, len, "%s", share_failure_reason());
  return 1;
}

void lock_file_close(int fd) {
  if (fd >= 0) close(fd);
}
