// A stand-in for a door directory on a network file system whose lock
// manager is down: preloaded into the built door by the lock proofs, it
// refuses every record lock on the shared record and its update lock
// (HOLDDRAW.DAT and HOLDDRAW.LCK) with the error HOLDDRAW_LOCK_ERRNO
// names (ENOLCK when unset); every other file locks as usual.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// True when fd is the shared record, one of its temporaries or the lock.
bool refused_file(int fd) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = 0;
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  return std::strcmp(name, "HOLDDRAW.LCK") == 0 ||
         std::strncmp(name, "HOLDDRAW.DAT", 12) == 0;
}

int refusal() {
  const char* e = std::getenv("HOLDDRAW_LOCK_ERRNO");
  return e ? std::atoi(e) : ENOLCK;
}

}  // namespace

extern "C" int fcntl(int fd, int cmd, ...) {
  using Fcntl = int (*)(int, int, ...);
  static Fcntl next = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, "fcntl"));
  va_list args;
  va_start(args, cmd);
  void* arg = va_arg(args, void*);
  va_end(args);
  bool lock = cmd == F_SETLK || cmd == F_SETLKW || cmd == F_GETLK ||
              cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_OFD_GETLK;
  if (lock && refused_file(fd)) {
    errno = refusal();
    return -1;
  }
  return next(fd, cmd, arg);
}
