// The update lock of HOLDDRAW.DAT: an exclusive lock on HOLDDRAW.LCK in the
// door directory, so that read-change-write sequences of different nodes
// never interleave.  What runs under the lock is the callers' (update.cpp,
// the data file and bulletin saves); how a blocked wait is bounded and
// woken is the platform's.
#include <cstdio>

#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"
#include "records/records.h"

namespace {

const char LOCK_FILE[] = "HOLDDRAW.LCK";
// The byte that a door of an earlier release, which opened the lock file
// through the shared opening, kept locked while it held the file: taking
// it exclusively keeps such a door and this one out of each other's way.
constexpr int64_t LOCK_BYTE = (int64_t{1} << 62) + 2;

int lock_fd = -1;
int lock_depth = 0;

}  // namespace

int game_data_lock() {
  return game_data_lock_within(SHARED_RETRY_WINDOW_MS);
}

int game_data_lock_within(int window_ms) {
  if (lock_depth > 0) {
    lock_depth++;
    return GAME_LOCK_TAKEN;
  }
  // Only in the door directory: a lock file anywhere else would be one
  // no other node looks at.
  char path[SHARED_PATH_MAX];
  int n =
      std::snprintf(path, sizeof path, "%s%s", settings.door_path, LOCK_FILE);
  if (n < 0 || n >= static_cast<int>(sizeof path))
    log_error(LOG_FATAL, settings.log_path, "Can't Open %s%s: path too long",
              settings.door_path, LOCK_FILE);
  char reason[400];
  int fd = lock_file_open(path, reason, sizeof reason);
  if (fd < 0)
    log_error(LOG_FATAL, settings.log_path, "Can't Open %s: %s", path, reason);
  switch (lock_wait(fd, 1, LOCK_BYTE, window_ms)) {
    case LOCK_WAIT_TAKEN:
      lock_fd = fd;
      lock_depth = 1;
      return GAME_LOCK_TAKEN;
    case LOCK_WAIT_HUNG_UP:
      lock_file_close(fd);
      return GAME_LOCK_HUNG_UP;
    case LOCK_WAIT_TIMED_OUT:
      lock_file_close(fd);
      return GAME_LOCK_GAVE_UP;
    case LOCK_WAIT_UNAVAILABLE:
      lock_file_close(fd);
      log_error(LOG_FATAL, settings.log_path,
                "Can't Lock %s: locking is not available on this file system",
                path);
    case LOCK_WAIT_FAILED:
    default:
      lock_file_close(fd);
      log_error(LOG_FATAL, settings.log_path, "Can't Lock %s", path);
  }
}

int game_data_lock_or_fail() {
  int got = game_data_lock();
  if (got == GAME_LOCK_GAVE_UP)
    log_error(LOG_FATAL, settings.log_path,
              "Can't Lock %s%s: the update lock was held too long by another "
              "program",
              settings.door_path, LOCK_FILE);
  return got == GAME_LOCK_TAKEN ? 0 : 1;
}

void game_data_lock_check() {
  char path[SHARED_PATH_MAX];
  int n =
      std::snprintf(path, sizeof path, "%s%s", settings.door_path, LOCK_FILE);
  if (n < 0 || n >= static_cast<int>(sizeof path)) return;  // fatal when used
  char reason[400];
  if (lock_file_check(path, reason, sizeof reason) != 0)
    log_error(LOG_FATAL, settings.log_path, "Can't Open %s: %s", path, reason);
}

void game_data_unlock() {
  if (lock_depth == 0) return;
  if (--lock_depth > 0) return;
  lock_file_close(lock_fd);
  lock_fd = -1;
}

int game_data_locked() {
  return lock_depth > 0 ? 1 : 0;
}

void game_data_lock_reset() {
  lock_file_close(lock_fd);
  lock_fd = -1;
  lock_depth = 0;
  lock_wait_reset();
}
