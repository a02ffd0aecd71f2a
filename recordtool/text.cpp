// Texts of the record for the sysop's terminal and for scripts: fields as
// the door shows them, turned from the PC character set into UTF-8.  The
// formats around them are the commands' own.
#include <cstring>

#include "platform/platform.h"
#include "records/records.h"
#include "recordtool/recordtool.h"

size_t field_utf8(const char* field, size_t size, char* out, size_t out_len) {
  char shown[SCORE_NAME_SIZE > SCORE_DATE_SIZE ? SCORE_NAME_SIZE
                                               : SCORE_DATE_SIZE];
  copy_field_text(field, size, shown, sizeof shown);
  size_t used = 0;
  size_t chars = 0;
  for (const char* p = shown; *p; ++p) {
    const char* utf8 = cp437_utf8(static_cast<uint8_t>(*p));
    size_t n = std::strlen(utf8);
    if (used + n >= out_len) break;
    std::memcpy(out + used, utf8, n);
    used += n;
    chars++;
  }
  if (out_len > 0) out[used] = 0;
  return chars;
}
