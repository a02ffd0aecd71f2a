// What the stand-ins preloaded into the built door share: the name of the
// file a descriptor is open on, and an fcntl that asks the stand-in first
// and else passes the request to the system's own.  Included by one source
// file of each stand-in, which defines shim::answer_fcntl.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace shim {

// The last part of the path fd is open on (kept in buf), or "".
inline const char* fd_name(int fd, char* buf, size_t len) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, buf, len - 1);
  if (n <= 0) return "";
  buf[n] = 0;
  const char* slash = std::strrchr(buf, '/');
  return slash ? slash + 1 : buf;
}

inline bool is_lock_request(int cmd) {
  return cmd == F_SETLK || cmd == F_SETLKW || cmd == F_GETLK ||
         cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_OFD_GETLK;
}

inline int real_fcntl(int fd, int cmd, void* arg) {
  using Fcntl = int (*)(int, int, ...);
  static Fcntl next = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, "fcntl"));
  return next(fd, cmd, arg);
}

// The stand-in's answer to a request: true when it answers itself (with
// *result, and errno set where it fails), false to let the system answer
// (after whatever the stand-in did first).
bool answer_fcntl(int fd, int cmd, int* result);

}  // namespace shim

extern "C" int fcntl(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  void* arg = va_arg(args, void*);
  va_end(args);
  int result = -1;
  if (shim::answer_fcntl(fd, cmd, &result)) return result;
  return shim::real_fcntl(fd, cmd, arg);
}
