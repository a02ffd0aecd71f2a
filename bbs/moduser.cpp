// The MODUSER file: the net change of the caller's time in whole minutes,
// written at the door's end for a BBS (or its launcher) that reads it back
// into the caller's account.  The file is the door's own output, replaced
// whole; what the BBS does with it is the BBS's business.
#include <cstdio>

#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"

int32_t moduser_minutes() {
  // Whole minutes, cut toward zero: a part minute is neither given nor
  // taken.
  return time_adjusted / 60;
}

int write_moduser(const char* path) {
  if (path[0] == '\0') return 0;
  // Line 1 a credit change of 0, lines 2 to 8 empty (nothing changed),
  // line 9 the minutes.
  char text[64];
  int n = std::snprintf(text, sizeof text, "0\n\n\n\n\n\n\n\n%ld\n",
                        static_cast<long>(moduser_minutes()));
  Replacement r;
  if (replacement_open(path, "wb", &r) != 0) return 1;
  size_t put = std::fwrite(text, 1, static_cast<size_t>(n), r.stream);
  return replacement_commit(&r, put != static_cast<size_t>(n), FLUSH_NOW);
}
