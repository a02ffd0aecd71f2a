// The update lock of HOLDDRAW.DAT: HOLDDRAW.LCK beside the data file, held
// exclusively through the platform's shared opening, so that read-change-
// write sequences of different nodes never interleave.  What runs under
// the lock is the callers' (update.cpp, the data file and bulletin saves).
#include <cstdio>

#include "bbs/bbs.h"
#include "platform/platform.h"
#include "records/records.h"

namespace {

const char LOCK_FILE[] = "HOLDDRAW.LCK";
constexpr int64_t LOCK_WAIT_MS = 25000;  // as long as any shared opening
constexpr int LOCK_PAUSE_MS = 2;

FILE* lock_stream = nullptr;
int lock_depth = 0;

// One attempt in dir (empty: the current directory).  Returns the stream,
// or null with *denied set when another node holds the lock.
FILE* try_lock(const char* dir, int* denied) {
  char path[600];
  int n = std::snprintf(path, sizeof path, "%s%s", dir, LOCK_FILE);
  *denied = 0;
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) return nullptr;
  return share_open(path, "wb", SHARE_DENY_ALL, denied);
}

}  // namespace

int game_data_lock() {
  if (lock_depth > 0) {
    lock_depth++;
    return 0;
  }
  int64_t start = clock_monotonic_ms();
  for (;;) {
    int denied = 0;
    FILE* f = try_lock(settings.door_path, &denied);
    // The same fallback as the data file: the current directory when the
    // door directory cannot hold the lock file.
    if (!f && !denied) f = try_lock("", &denied);
    if (f) {
      lock_stream = f;
      lock_depth = 1;
      return 0;
    }
    if (!denied) return 1;
    if (clock_monotonic_ms() - start >= LOCK_WAIT_MS) return 1;
    clock_sleep_ms(LOCK_PAUSE_MS);
  }
}

void game_data_unlock() {
  if (lock_depth == 0) return;
  if (--lock_depth > 0) return;
  std::fclose(lock_stream);
  lock_stream = nullptr;
}

int game_data_locked() {
  return lock_depth > 0 ? 1 : 0;
}

void game_data_lock_reset() {
  if (lock_stream) std::fclose(lock_stream);
  lock_stream = nullptr;
  lock_depth = 0;
}
