// A node slowed down at the worst moment of creating the time-bank file:
// preloaded into the built door, it makes the first lock request on an
// ORV-BANK.EXT that is still empty (the door has just created it) wait a
// second first, so that another node can write its record into the new
// file before the creator holds its locks.  Every other request goes on
// at once.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

bool new_bank_file(int fd) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = 0;
  const char* slash = std::strrchr(path, '/');
  struct stat st {};
  return std::strcmp(slash ? slash + 1 : path, "ORV-BANK.EXT") == 0 &&
         fstat(fd, &st) == 0 && st.st_size == 0;
}

bool stalled = false;

}  // namespace

extern "C" int fcntl(int fd, int cmd, ...) {
  using Fcntl = int (*)(int, int, ...);
  static Fcntl next = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, "fcntl"));
  va_list args;
  va_start(args, cmd);
  void* arg = va_arg(args, void*);
  va_end(args);
  bool lock = cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW;
  if (lock && !stalled && new_bank_file(fd)) {
    stalled = true;
    usleep(1000 * 1000);
  }
  return next(fd, cmd, arg);
}
