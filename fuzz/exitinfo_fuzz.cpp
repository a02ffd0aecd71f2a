// Fuzz target: the exit-information record, read as at start-up and
// written back as at exit, in the layout the first input byte picks.  A
// known event lies within the next day and a change of summer time.  The
// record written back is the layout's full size or, for a longer file, the
// file's own size (its tail kept), and the bytes the door does not own pass
// through unchanged.
#include <cstring>
#include <vector>

#include "bbs/bbs.h"
#include "door/door.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setup_once();
  if (size == 0) return 0;
  door_reset();
  settings_reset();
  exit_record_reset();
  if (data[0] & 1) door_ctl(172, CTL_BBS_TYPE);
  fuzz::write_input("EXITINFO.BBS", data + 1, size - 1);
  int64_t now = clock_now();
  time_end = static_cast<int32_t>(now) + 60 * (data[0] >> 1);
  if (read_exitinfo("EXITINFO.BBS") != 0) abort();
  // A known event lies ahead, no further than tomorrow's reading of its
  // time (a day and a change of summer time).
  if (door_ctl(DOOR_CTL_QUERY, CTL_EVENT_KNOWN) &&
      (event_time < now || event_time > now + 26 * 3600))
    abort();
  if (write_exitinfo("EXITINFO.BBS") != 0) abort();
  const ExitLayout* layout = exit_layout();
  FILE* f = std::fopen("EXITINFO.BBS", "rb");
  if (f == nullptr) abort();
  size_t in_len = size - 1;
  size_t want = in_len > layout->size ? in_len : layout->size;
  std::vector<uint8_t> back(want + 1);
  size_t got = std::fread(back.data(), 1, back.size(), f);
  std::fclose(f);
  if (got != want) abort();
  for (size_t i = 0; i < in_len; i++) {
    int owned = (i >= layout->used_at && i < layout->used_at + 2u) ||
                (i >= layout->left_at && i < layout->left_at + 2u) ||
                (i >= layout->stamp_at && i < layout->stamp_at + 6u) ||
                i == layout->chat_at;
    if (!owned && back[i] != data[1 + i]) abort();
  }
  return 0;
}
