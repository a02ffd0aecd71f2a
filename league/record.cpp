// The league record HOLDDRAW.LEA in the door directory: what this system
// has taken in (every member's latest scores at the hub, the hub's
// standings at a member), read by the league screen and by the tosser,
// replaced whole under the door's update lock.  Its text is packet.cpp's.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bbs/bbs.h"
#include "league/league.h"
#include "platform/platform.h"

const char LEAGUE_RECORD_FILE[] = "HOLDDRAW.LEA";

LeagueDoc league_record;

namespace {

// The record's bytes, read or to be written.
char record_bytes[LEAGUE_RECORD_MAX + 1];

int record_path(char* out, size_t len, char* reason, size_t reason_len) {
  int n =
      std::snprintf(out, len, "%s%s", settings.door_path, LEAGUE_RECORD_FILE);
  if (n < 0 || static_cast<size_t>(n) >= len) {
    std::snprintf(reason, reason_len, "%s%s: path too long", settings.door_path,
                  LEAGUE_RECORD_FILE);
    return 1;
  }
  return 0;
}

}  // namespace

int league_record_load(LeagueDoc* record, char* reason, size_t reason_len) {
  league_doc_clear(record, LEAGUE_RECORD);
  reason[0] = 0;
  char path[SHARED_PATH_MAX];
  if (record_path(path, sizeof path, reason, reason_len)) return 2;
  int denied = 0;
  FILE* f = share_open(path, "rb", SHARE_DENY_NONE, &denied);
  if (f == nullptr) {
    if (errno == ENOENT) return 1;
    std::snprintf(reason, reason_len, "%s: %s", path, share_failure_reason());
    return 2;
  }
  size_t n = std::fread(record_bytes, 1, sizeof record_bytes, f);
  int bad = std::ferror(f);
  std::fclose(f);
  if (bad || n > LEAGUE_RECORD_MAX) {
    std::snprintf(reason, reason_len, "%s: %s", path,
                  bad ? "cannot be read" : "too large");
    return 2;
  }
  char why[LEAGUE_REASON_SIZE];
  if (league_parse(reinterpret_cast<const uint8_t*>(record_bytes), n, record,
                   why, sizeof why) != 0 ||
      record->kind != LEAGUE_RECORD) {
    std::snprintf(reason, reason_len, "%s: not a league record (%s)", path,
                  why[0] ? why : "another kind");
    league_doc_clear(record, LEAGUE_RECORD);
    return 2;
  }
  return 0;
}

int league_record_save(const LeagueDoc* record, char* reason,
                       size_t reason_len) {
  char path[SHARED_PATH_MAX];
  if (record_path(path, sizeof path, reason, reason_len)) return 1;
  size_t n = league_write(record, record_bytes, sizeof record_bytes);
  if (n == 0) {
    std::snprintf(reason, reason_len, "%s: the record does not fit", path);
    return 1;
  }
  Replacement r;
  if (replacement_open(path, "wb", &r) != 0) {
    std::snprintf(reason, reason_len, "%s: %s", path, share_failure_reason());
    return 1;
  }
  int bad = std::fwrite(record_bytes, 1, n, r.stream) != n;
  if (replacement_commit(&r, bad, FLUSH_RECORD) != 0) {
    std::snprintf(reason, reason_len, "%s: %s", path, share_failure_reason());
    return 1;
  }
  return 0;
}
