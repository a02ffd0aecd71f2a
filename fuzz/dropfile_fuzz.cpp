// Fuzz target: the drop-file reader, in DORINFO format or, when the first
// input byte is odd, as a DOOR32.SYS file.  Every name it fills must be a
// terminated text without control bytes, since names reach other callers'
// screens and the bulletins, and the caller's minutes must lie within a day.
#include <cstring>

#include "bbs/bbs.h"
#include "door/door.h"
#include "fuzz/fuzz_support.h"

namespace {

void check_text(const char* field, size_t size) {
  size_t n = strnlen(field, size);
  if (n == size) abort();
  for (size_t i = 0; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(field[i]);
    if (c < 32 || c == 127) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setup_once();
  if (size == 0) return 0;
  const char* name = (data[0] & 1) ? "DOOR32.SYS" : "DORINFO1.DEF";
  fuzz::write_input(name, data + 1, size - 1);
  door_reset();
  user_info_reset();
  UserInfo info{};
  int rc = 0;
  FUZZ_GUARDED(rc = read_dorinfo(name, &info));
  if (fuzz::last_exit_code != -1 && fuzz::last_exit_code != 5) abort();
  if (fuzz::last_exit_code == -1 && rc == 0) {
    // The caller's minutes are held to 0 to a day, whatever the file says.
    int64_t now = clock_door_now();
    if (time_end < now || time_end > now + 1440 * 60) abort();
    check_text(info.user_name, sizeof info.user_name);
    check_text(info.user_first, sizeof info.user_first);
    check_text(info.user_last, sizeof info.user_last);
    check_text(info.sysop_name, sizeof info.sysop_name);
    check_text(info.bbs_name, sizeof info.bbs_name);
  }
  std::remove(name);
  fuzz::clear_log();
  return 0;
}
