// The BBS's drop file: who the caller is, the port, ANSI and the minutes
// left, read once at start-up in DORINFO format or, when the file is named
// DOOR32.SYS, in that format.  The caller's clock itself is the door kit's.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"

UserInfo user_info;
Door32Link door32_link;

namespace {

constexpr int DORINFO_LINES = 12;
constexpr int DOOR32_LINES = 11;
// The line that gives the caller's minutes in each format, counted from 1.
constexpr int DORINFO_MINUTES_LINE = 12;
constexpr int DOOR32_MINUTES_LINE = 9;
constexpr int LINE_LEN = 256;
// Minutes from either format are held to a day, as a BBS gives them.
constexpr int32_t MAX_MINUTES = 1440;
// All the reader takes from the file, the skipped rest of long lines too:
// no file, however large, keeps it reading.
constexpr size_t DROP_MAX_BYTES = 400 * 1024;

// Reads up to count lines, whole; a line longer than the buffer is cut.
// LF, CR LF and a lone CR each end a line; a last line without its end is
// a line too.  Missing lines stay empty.  Returns the number of lines
// found, or -1 on a read error (errno set).
int read_lines(FILE* f, char (*lines)[LINE_LEN], int count) {
  for (int i = 0; i < count; ++i) lines[i][0] = 0;
  size_t budget = DROP_MAX_BYTES;
  int found = 0;
  for (int i = 0; i < count; ++i) {
    size_t n = 0;
    size_t taken = 0;
    int c;
    while ((c = budget > 0 ? std::fgetc(f) : EOF) != EOF && c != '\n' &&
           c != '\r') {
      --budget;
      ++taken;
      if (n + 1 < LINE_LEN) lines[i][n++] = static_cast<char>(c);
    }
    lines[i][n] = 0;
    if (c == EOF && std::ferror(f)) return -1;
    if (c == EOF && taken == 0) break;
    ++found;
    if (c == EOF) break;
    --budget;
    // CR LF is one line end (text mode has mostly joined them already).
    if (c == '\r' && budget > 0) {
      int next = std::fgetc(f);
      if (next == '\n')
        --budget;
      else if (next != EOF)
        std::ungetc(next, f);
      else if (std::ferror(f))
        return -1;
    }
  }
  return found;
}

// Copies a name, cut to the field, with every control byte made a space,
// so that no name carries terminal sequences to another caller.
void copy_name(char* to, size_t size, const char* from) {
  size_t n = 0;
  for (; from[n] && n + 1 < size; ++n) {
    unsigned char c = static_cast<unsigned char>(from[n]);
    to[n] = c < 32 || c == 127 ? ' ' : static_cast<char>(c);
  }
  to[n] = 0;
}

// first, a space, last, cut to the field.
void join_names(char* to, size_t size, const char* first, const char* last) {
  size_t n = 0;
  for (const char* p = first; *p && n + 1 < size; ++p) to[n++] = *p;
  if (n + 1 < size) to[n++] = ' ';
  for (const char* p = last; *p && n + 1 < size; ++p) to[n++] = *p;
  to[n] = 0;
}

// Blanks skipped, an optional sign, digits up to the first other one.
// *digits (when given) is set to 0 when there were none.
int32_t read_number(const char* s, int* digits = nullptr) {
  while (*s == ' ' || *s == '\t') ++s;
  int negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  if (digits != nullptr) *digits = *s >= '0' && *s <= '9';
  int64_t value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    value = value * 10 + (*s - '0');
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

// The caller's minutes, held to 0 to a day.
void set_time_left(int32_t minutes) {
  if (minutes < 0) minutes = 0;
  if (minutes > MAX_MINUTES) minutes = MAX_MINUTES;
  time_end = static_cast<int32_t>(clock_door_now() + int64_t{minutes} * 60);
}

// The minutes line must be there and hold a number: without it the door
// would take the caller's time as gone and write that into the BBS's
// record.  1 (with the reason set) when it is not.
int check_minutes_line(const char* line, int number, int lines_found) {
  char reason[64];
  int digits = 0;
  if (lines_found >= number) read_number(line, &digits);
  if (digits) return 0;
  std::snprintf(reason, sizeof reason, "line %d (minutes) %s", number,
                lines_found < number ? "missing" : "not a number");
  share_set_failure(reason);
  return 1;
}

int is_door32_name(const char* path) {
  const char* base = std::strrchr(path, '/');
  base = base != nullptr ? base + 1 : path;
  const char* want = "DOOR32.SYS";
  for (; *base && *want; ++base, ++want) {
    char c = *base >= 'a' && *base <= 'z' ? *base - 'a' + 'A' : *base;
    if (c != *want) return 0;
  }
  return *base == 0 && *want == 0;
}

void read_dorinfo_lines(char (*line)[LINE_LEN], UserInfo* info) {
  copy_name(info->bbs_name, sizeof info->bbs_name, line[0]);
  copy_name(info->sysop_first, sizeof info->sysop_first, line[1]);
  copy_name(info->sysop_last, sizeof info->sysop_last, line[2]);
  copy_name(info->user_first, sizeof info->user_first, line[6]);
  copy_name(info->user_last, sizeof info->user_last, line[7]);
  copy_name(info->user_city, sizeof info->user_city, line[8]);
  // "COM1": the port number starts at the fourth character.
  int32_t port = std::strlen(line[3]) > 3 ? read_number(line[3] + 3) : 0;
  // Stored directly: through door_ctl a value of 250 would only read the
  // slot (COM250 would run as local use, graphics 250 as no ANSI).
  DoorControl[CTL_COM_PORT] = static_cast<int16_t>(port);
  DoorControl[CTL_ANSI] = static_cast<int16_t>(read_number(line[9]));
  info->security = read_number(line[10]);
  set_time_left(read_number(line[DORINFO_MINUTES_LINE - 1]));
}

// DOOR32.SYS: comm type, handle, baud, BBS software, record number, real
// name, alias (handle), security, minutes left, emulation, node.
void read_door32_lines(char (*line)[LINE_LEN], UserInfo* info) {
  int32_t comm = read_number(line[0]);
  door32_link.present = 1;
  door32_link.comm = comm == DOOR32_SERIAL   ? DOOR32_SERIAL
                     : comm == DOOR32_TELNET ? DOOR32_TELNET
                                             : DOOR32_LOCAL;
  door32_link.handle = read_number(line[1]);
  // Synchronet hands over a socket that is already raw.
  door32_link.telnet = door32_link.comm == DOOR32_TELNET &&
                       std::strncmp(line[3], "Synchronet", 10) != 0;
  door_ctl(door32_link.comm == DOOR32_LOCAL ? 0 : 1, CTL_COM_PORT);

  copy_name(info->bbs_name, sizeof info->bbs_name, line[3]);
  // The caller's handle (line 7), the name DORINFO files carry too, so a
  // caller has one name in the tables whatever the BBS's drop file; the
  // real name (line 6) when there is no handle or the sysop asks for it.
  char* name = line[6];
  if (settings.door32_real_name || line[6][std::strspn(line[6], " ")] == 0)
    name = line[5];
  char* space = std::strchr(name, ' ');
  if (space != nullptr) *space = 0;
  copy_name(info->user_first, sizeof info->user_first, name);
  copy_name(info->user_last, sizeof info->user_last,
            space != nullptr ? space + 1 : "");
  info->security = read_number(line[7]);
  set_time_left(read_number(line[DOOR32_MINUTES_LINE - 1]));
  door_ctl(read_number(line[9]) >= 1 ? 255 : 0, CTL_ANSI);
}

}  // namespace

void user_info_reset() {
  user_info = UserInfo{};
  door32_link = Door32Link{};
}

int read_dorinfo(const char* path, UserInfo* info) {
  char name[SETTINGS_PATH_LEN];
  std::snprintf(name, sizeof name, "%s", path);
  char* lf = std::strchr(name, '\n');
  if (lf != nullptr) *lf = 0;

  int denied = 0;
  FILE* f = share_open(name, "rt", SHARE_DENY_NONE, &denied);
  if (f == nullptr) return 1;
  static char line[DORINFO_LINES][LINE_LEN];
  int door32 = is_door32_name(name);
  int found = read_lines(f, line, door32 ? DOOR32_LINES : DORINFO_LINES);
  int err = errno;
  std::fclose(f);
  if (found < 0) {
    // A read error is no end of the file: what follows is not known.
    errno = err;
    share_set_failure(nullptr);
    return 1;
  }
  int minutes_line = door32 ? DOOR32_MINUTES_LINE : DORINFO_MINUTES_LINE;
  if (check_minutes_line(line[minutes_line - 1], minutes_line, found)) return 1;

  if (door32)
    read_door32_lines(line, info);
  else
    read_dorinfo_lines(line, info);
  join_names(info->user_name, sizeof info->user_name, info->user_first,
             info->user_last);
  join_names(info->sysop_name, sizeof info->sysop_name, info->sysop_first,
             info->sysop_last);
  return 0;
}
