// The BBS's drop file: who the caller is, the port, ANSI and the minutes
// left, read once at start-up in DORINFO format or, when the file is named
// DOOR32.SYS, in that format.  The caller's clock itself is the door kit's.
#include <cstring>

#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"

UserInfo user_info;
Door32Link door32_link;

namespace {

constexpr int DORINFO_LINES = 12;
constexpr int DOOR32_LINES = 11;
constexpr int LINE_LEN = 256;
constexpr int MAX_DOOR32_MINUTES = 1440;
// All the reader takes from the file, the skipped rest of long lines too:
// no file, however large, keeps it reading.
constexpr size_t DROP_MAX_BYTES = 400 * 1024;

// Reads up to count lines, whole; a line longer than the buffer is cut.
// Missing lines stay empty.
void read_lines(FILE* f, char (*lines)[LINE_LEN], int count) {
  for (int i = 0; i < count; ++i) lines[i][0] = 0;
  size_t budget = DROP_MAX_BYTES;
  for (int i = 0; i < count; ++i) {
    size_t n = 0;
    int c;
    while ((c = budget > 0 ? std::fgetc(f) : EOF) != EOF && c != '\n') {
      --budget;
      if (n + 1 < LINE_LEN) lines[i][n++] = static_cast<char>(c);
    }
    if (c == '\n') --budget;
    // Text mode took CR LF apart already; a lone CR before LF is dropped.
    if (n > 0 && lines[i][n - 1] == '\r') --n;
    lines[i][n] = 0;
    if (c == EOF) break;
  }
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
int32_t read_number(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  int negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  int64_t value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    value = value * 10 + (*s - '0');
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

void set_time_left(int32_t minutes) {
  time_end = static_cast<int32_t>(clock_door_now() + int64_t{minutes} * 60);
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
  set_time_left(static_cast<int16_t>(read_number(line[11])));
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
  int32_t minutes = read_number(line[8]);
  if (minutes < 0) minutes = 0;
  if (minutes > MAX_DOOR32_MINUTES) minutes = MAX_DOOR32_MINUTES;
  set_time_left(minutes);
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
  read_lines(f, line, door32 ? DOOR32_LINES : DORINFO_LINES);
  std::fclose(f);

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
