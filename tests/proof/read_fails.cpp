// A disk that fails part-way through a file: preloaded into the built door
// by the bad-file proofs, it makes every read of the file named by
// HOLDDRAW_READ_FAIL_FILE (its last path part) deliver the file's bytes up
// to HOLDDRAW_READ_FAIL_AFTER and then fail with EIO, whether the door
// reads the descriptor itself or through a stream.  Every other file
// reads as usual.
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "proof/preload_shim.h"

namespace {

bool failing_file(int fd) {
  const char* want = std::getenv("HOLDDRAW_READ_FAIL_FILE");
  if (want == nullptr || fd < 0) return false;
  char path[4096];
  return std::strcmp(shim::fd_name(fd, path, sizeof path), want) == 0;
}

ssize_t real_read(int fd, void* buf, size_t n) {
  using Read = ssize_t (*)(int, void*, size_t);
  static Read next = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  return next(fd, buf, n);
}

// The file's bytes up to the limit, then EIO.
ssize_t failing_read(int fd, void* buf, size_t n) {
  const char* after = std::getenv("HOLDDRAW_READ_FAIL_AFTER");
  off_t limit = after != nullptr ? std::atol(after) : 0;
  off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0 || at >= limit) {
    errno = EIO;
    return -1;
  }
  if (static_cast<off_t>(n) > limit - at) n = static_cast<size_t>(limit - at);
  return real_read(fd, buf, n);
}

ssize_t cookie_read(void* cookie, char* buf, size_t n) {
  return failing_read(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), buf,
                      n);
}

int cookie_close(void* cookie) {
  return close(static_cast<int>(reinterpret_cast<intptr_t>(cookie)));
}

}  // namespace

bool shim::answer_fcntl(int, int, int*) {
  return false;
}

extern "C" ssize_t read(int fd, void* buf, size_t n) {
  return failing_file(fd) ? failing_read(fd, buf, n) : real_read(fd, buf, n);
}

// A stream on the file reads through failing_read as well: the C library's
// own streams would read the descriptor past this stand-in.
extern "C" FILE* fdopen(int fd, const char* mode) {
  using Fdopen = FILE* (*)(int, const char*);
  static Fdopen next = reinterpret_cast<Fdopen>(dlsym(RTLD_NEXT, "fdopen"));
  if (!failing_file(fd)) return next(fd, mode);
  cookie_io_functions_t io = {cookie_read, nullptr, nullptr, cookie_close};
  return fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(fd)), mode,
                     io);
}
