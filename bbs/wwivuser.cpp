// The caller's time in WWIV's user list: at the door's end the session's
// net change of time, in seconds, is added in place to the caller's own
// record (the user number from the node's chain.txt), so WWIV, which reads
// the record again after a chain, gives or takes it.  The record checks
// are wwivrecord.cpp's; what WWIV does with the field is WWIV's business.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"

namespace {

// Set from start-up's reading of the caller's time until the change is
// applied: a fatal ending applies it then.
int wwiv_pending = 0;
char wwiv_error_text[2 * SETTINGS_PATH_LEN + 300] = "";

[[gnu::format(printf, 1, 2)]] int refuse(const char* format, ...) {
  char text[sizeof wwiv_error_text - 40];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::snprintf(wwiv_error_text, sizeof wwiv_error_text,
                "WWIV time not changed: %s", text);
  return 1;
}

// Line 1 of chain.txt: the caller's user number.
int read_user_number(const char* chain_path, int32_t* number) {
  FILE* f = shared_fopen(OPEN_READ, chain_path, "", 1);
  if (f == nullptr)
    return refuse("can't read %s (%s).", chain_path, share_failure_reason());
  char line[64];
  size_t got = std::fread(line, 1, sizeof line, f);
  std::fclose(f);
  const char* lf = static_cast<const char*>(std::memchr(line, '\n', got));
  size_t n = lf != nullptr ? static_cast<size_t>(lf - line) : got;
  if (wwiv_chain_user(line, n, number) != 0)
    return refuse("line 1 of %s is no user number.", chain_path);
  return 0;
}

}  // namespace

int32_t wwiv_time_seconds() {
  return time_adjusted;
}

int write_wwiv_time(const char* user_path, const char* chain_path) {
  wwiv_pending = 0;
  wwiv_error_text[0] = 0;
  if (user_path[0] == 0 && chain_path[0] == 0) return 0;
  if (chain_path[0] == 0)
    return refuse(
        "WWIV_USER_FILE is set but no --wwiv-chain names the "
        "node's chain.txt.");
  if (user_path[0] == 0)
    return refuse("--wwiv-chain is given but WWIV_USER_FILE is not set.");
  int32_t user = 0;
  if (read_user_number(chain_path, &user) != 0) return 1;

  // WWIV's own file, written in place under its own name; WWIV takes no
  // lock on it and leaves the caller's record alone during the chain.
  FILE* f = shared_fopen(OPEN_UPDATE, user_path, "", 1);
  if (f == nullptr)
    return refuse("can't open %s (%s).", user_path, share_failure_reason());
  int64_t at = int64_t{user} * WWIV_RECORD_SIZE;
  static uint8_t record[WWIV_RECORD_SIZE];
  size_t got = 0;
  if (std::fseek(f, static_cast<long>(at), SEEK_SET) == 0)
    got = std::fread(record, 1, sizeof record, f);
  if (got == 0) {
    std::fclose(f);
    return refuse("%s holds no user %ld.", user_path, static_cast<long>(user));
  }
  WwivTimeChange change{};
  char reason[200];
  int32_t seconds = wwiv_time_seconds();
  if (wwiv_time_change(record, got, user_info.user_name, seconds, &change,
                       reason, sizeof reason) != 0) {
    std::fclose(f);
    return refuse("user %ld in %s: %s.", static_cast<long>(user), user_path,
                  reason);
  }
  int bad = 0;
  if (seconds != 0)
    bad = write_in_place_at(f, at + WWIV_EXTRATIME_AT, change.bytes,
                            sizeof change.bytes);
  if (bad) {
    std::snprintf(wwiv_error_text, sizeof wwiv_error_text,
                  "Can't Write WWIV user file %s. (%s) The caller's time was "
                  "not changed.",
                  user_path, share_failure_reason());
  }
  std::fclose(f);
  return bad;
}

const char* wwiv_time_error() {
  return wwiv_error_text;
}

void wwiv_time_arm() {
  wwiv_pending = 1;
}

int wwiv_time_armed() {
  return wwiv_pending;
}

void wwiv_time_reset() {
  wwiv_pending = 0;
  wwiv_error_text[0] = 0;
}
