// shared_fopen: the one way the door opens files it shares with the BBS
// and other nodes (configuration, exit record, game data, bulletins, the
// outside bank's file).  The sharing levels themselves are the platform's.
#include <cerrno>
#include <cstring>

#include "bbs/bbs.h"
#include "platform/platform.h"

namespace {

struct OpenWay {
  const char* mode;
  ShareMode share;
};

const OpenWay open_ways[] = {
    {"rb", SHARE_DENY_NONE},    // OPEN_READ
    {"wb", SHARE_DENY_WRITE},   // OPEN_WRITE
    {"wt", SHARE_DENY_ALL},     // OPEN_TEXT_WRITE
    {"at", SHARE_DENY_ALL},     // OPEN_TEXT_APPEND
    {"r+b", SHARE_DENY_WRITE},  // OPEN_UPDATE
};
static_assert(sizeof open_ways / sizeof open_ways[0] == OPEN_UPDATE + 1);

}  // namespace

FILE* shared_fopen(OpenKind kind, const char* name, const char* dir, int join,
                   FileAudience audience) {
  if (kind > OPEN_UPDATE) return nullptr;
  char path[SHARED_PATH_MAX];
  int len = join ? std::snprintf(path, sizeof path, "%s%s", dir, name)
                 : std::snprintf(path, sizeof path, "%s", dir);
  // A path that does not fit is refused, never cut.
  if (len < 0 || len >= static_cast<int>(sizeof path)) {
    errno = ENAMETOOLONG;
    share_set_failure(nullptr);
    return nullptr;
  }

  const OpenWay& way = open_ways[kind];
  int64_t start = clock_monotonic_ms();
  for (;;) {
    int denied = 0;
    FILE* f = share_open(path, way.mode, way.share, &denied, audience);
    if (f != nullptr) return f;
    // The bare name, when it is another file than the path.
    if (std::strcmp(path, name) != 0) {
      f = share_open(name, way.mode, way.share, &denied, audience);
      if (f != nullptr) return f;
    }
    // Only a refusal of the bare name is worth waiting for.
    int err = errno;
    if (!denied || (kind == OPEN_READ && err != EAGAIN)) return nullptr;
    if (clock_monotonic_ms() - start >= SHARED_RETRY_WINDOW_MS) {
      errno = err;
      return nullptr;
    }
    leave_if_hung_up();
    clock_sleep_ms(SHARED_RETRY_PAUSE_MS);
  }
}
