// File names in a directory: finding the one entry that matches a name
// when case is ignored, for BBSes that write their files in another case
// than the configuration names them.  Opening the file is left to others.
#include <dirent.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

char fold(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

int same_ignoring_case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (fold(*a) != fold(*b)) return 0;
  return *a == *b;
}

}  // namespace

int find_name_any_case(const char* path, char* found, size_t found_len) {
  const char* slash = std::strrchr(path, '/');
  const char* base = slash != nullptr ? slash + 1 : path;
  if (*base == '\0') return 1;
  char dir[1024];
  if (parent_of(path, dir, sizeof dir) != 0) return 1;
  DIR* d = opendir(dir);
  if (d == nullptr) return 1;
  int matches = 0;
  while (struct dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, base) == 0) {
      // The exact name is there: it is the one, whatever else matches.
      matches = 1;
      std::snprintf(found, found_len, "%s", path);
      break;
    }
    if (!same_ignoring_case(e->d_name, base)) continue;
    if (++matches > 1) continue;  // refused, unless the exact name follows
    // The directory as the path gave it, so the found name reads like it.
    int n = std::snprintf(found, found_len, "%.*s%s",
                          static_cast<int>(slash != nullptr ? base - path : 0),
                          path, e->d_name);
    if (n < 0 || static_cast<size_t>(n) >= found_len) matches = 2;
  }
  closedir(d);
  return matches == 1 ? 0 : 1;
}
