// Fuzz target: a WWIV user record and chain.txt line as the door checks
// them.  The first four bytes are the seconds to add, the rest the record
// (any length) and, after it, the chain line; a record the check passes has
// the caller's name and a finite time that stays finite, and its new bytes
// are the old value plus the seconds.
#include <cmath>
#include <cstring>

#include "bbs/bbs.h"
#include "records/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  int32_t seconds;
  std::memcpy(&seconds, data, 4);
  data += 4;
  size -= 4;
  size_t got = size < WWIV_RECORD_SIZE ? size : WWIV_RECORD_SIZE;
  static uint8_t record[WWIV_RECORD_SIZE];
  std::memset(record, 0, sizeof record);
  std::memcpy(record, data, got);
  WwivTimeChange change{};
  char reason[200];
  if (wwiv_time_change(record, got, "ALICE ", seconds, &change, reason,
                       sizeof reason) == 0) {
    if (got != WWIV_RECORD_SIZE) abort();
    if (!caller_names_match(reinterpret_cast<const char*>(record), "alice"))
      abort();
    float stored;
    std::memcpy(&stored, change.bytes, 4);
    if (!std::isfinite(stored) || stored != change.new_seconds) abort();
    if (change.new_seconds != change.old_seconds + static_cast<float>(seconds))
      abort();
  } else if (reason[0] == 0) {
    abort();
  }
  int32_t number = 0;
  const char* line = reinterpret_cast<const char*>(data + got);
  if (wwiv_chain_user(line, size - got, &number) == 0 &&
      (number < 1 || number > WWIV_MAX_USER))
    abort();
  return 0;
}
