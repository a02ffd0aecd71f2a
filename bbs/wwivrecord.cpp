// A WWIV user record's time field: the checks that a 1024-byte record read
// from WWIV's user list is the caller's and holds a sound time, and the
// field's new bytes with the session's change added.  Pure: the bytes come
// in, the bytes to write go out; reading and writing the file is
// wwivuser.cpp's.
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "bbs/bbs.h"
#include "records/records.h"

static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559,
              "WWIV stores its time as a 4-byte IEEE float");

namespace {

void say(char* reason, size_t len, const char* text) {
  if (len > 0) std::snprintf(reason, len, "%s", text);
}

float get_float(const uint8_t* at) {
  uint32_t bits = uint32_t{at[0]} | uint32_t{at[1]} << 8 |
                  uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
  return std::bit_cast<float>(bits);
}

void put_float(uint8_t* at, float value) {
  uint32_t bits = std::bit_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace

int wwiv_time_change(const uint8_t* record, size_t got, const char* caller,
                     int32_t seconds, WwivTimeChange* change, char* reason,
                     size_t len) {
  if (got < WWIV_RECORD_SIZE) {
    char text[80];
    std::snprintf(text, sizeof text,
                  "the record is cut short (%zu of %d bytes)", got,
                  static_cast<int>(WWIV_RECORD_SIZE));
    say(reason, len, text);
    return 1;
  }
  const char* name = reinterpret_cast<const char*>(record + WWIV_NAME_AT);
  size_t name_len = strnlen(name, WWIV_NAME_SIZE);
  if (name_len == WWIV_NAME_SIZE) {
    say(reason, len, "the record's name is not terminated");
    return 1;
  }
  char stored[WWIV_NAME_SIZE + 1];
  std::memcpy(stored, name, name_len);
  stored[name_len] = 0;
  if (stored[0] == 0 || !caller_names_match(stored, caller)) {
    char text[WWIV_NAME_SIZE + 160];
    // Only printable bytes of a name go into the sysop's log.
    for (size_t i = 0; i < name_len; ++i)
      if (static_cast<unsigned char>(stored[i]) < 32 || stored[i] == 127)
        stored[i] = '?';
    std::snprintf(text, sizeof text,
                  "the record holds \"%s\", not the caller in the drop file",
                  stored);
    say(reason, len, text);
    return 1;
  }
  float old_value = get_float(record + WWIV_EXTRATIME_AT);
  if (!std::isfinite(old_value)) {
    say(reason, len, "the record's extra time is no number");
    return 1;
  }
  float new_value = old_value + static_cast<float>(seconds);
  if (!std::isfinite(new_value)) {
    say(reason, len, "the record's extra time would be no number");
    return 1;
  }
  change->old_seconds = old_value;
  change->new_seconds = new_value;
  put_float(change->bytes, new_value);
  if (len > 0) reason[0] = 0;
  return 0;
}

int wwiv_chain_user(const char* text, size_t n, int32_t* number) {
  size_t i = 0;
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  int64_t value = 0;
  size_t digits = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    if (digits == 9) return 1;
    value = value * 10 + (text[i] - '0');
  }
  while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
  if (digits == 0 || (i < n && text[i] != '\n')) return 1;
  if (value < 1 || value > WWIV_MAX_USER) return 1;
  *number = static_cast<int32_t>(value);
  return 0;
}
