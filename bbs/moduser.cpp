// The MODUSER file: the net change of the caller's time in whole minutes,
// written at the door's end for a BBS (or its launcher) that reads it back
// into the caller's account.  The file is the door's own output, replaced
// whole; what the BBS does with it is the BBS's business.
#include <cstdio>

#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"

namespace {

// Set once start-up has read the caller's time and until the file is
// written: a fatal ending writes it then.
int moduser_pending = 0;
char moduser_error_text[SHARED_PATH_MAX + 200] = "";

}  // namespace

int32_t moduser_minutes() {
  // Whole minutes, cut toward zero: a part minute is neither given nor
  // taken.
  return time_adjusted / 60;
}

int write_moduser(const char* path) {
  moduser_pending = 0;
  if (path[0] == '\0') return 0;
  // Line 1 a credit change of 0, lines 2 to 8 empty (nothing changed),
  // line 9 the minutes.
  char text[64];
  int n = std::snprintf(text, sizeof text, "0\n\n\n\n\n\n\n\n%ld\n",
                        static_cast<long>(moduser_minutes()));
  Replacement r;
  int bad = replacement_open(path, "wb", &r);
  if (!bad) {
    size_t put = std::fwrite(text, 1, static_cast<size_t>(n), r.stream);
    bad = replacement_commit(&r, put != static_cast<size_t>(n), FLUSH_NOW);
  }
  // The BBS reads the caller's change of time from this file alone: one
  // that could not be written is the sysop's to hear of.
  if (bad) {
    std::snprintf(moduser_error_text, sizeof moduser_error_text,
                  "Can't Write MODUSER file %s. (%s)", path,
                  share_failure_reason());
  }
  return bad;
}

void moduser_arm() {
  moduser_pending = 1;
}

int moduser_armed() {
  return moduser_pending;
}

const char* moduser_error() {
  return moduser_error_text;
}

void moduser_reset() {
  moduser_pending = 0;
  moduser_error_text[0] = '\0';
}
