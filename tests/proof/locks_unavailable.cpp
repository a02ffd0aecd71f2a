// A stand-in for a door directory on a network file system whose lock
// manager is down: preloaded into the built door by the lock proofs, it
// refuses every record lock on the shared record and its update lock
// (HOLDDRAW.DAT and HOLDDRAW.LCK) with the error HOLDDRAW_LOCK_ERRNO
// names (ENOLCK when unset); every other file locks as usual.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "proof/preload_shim.h"

namespace {

// True when fd is the shared record, one of its temporaries or the lock.
bool refused_file(int fd) {
  char path[4096];
  const char* name = shim::fd_name(fd, path, sizeof path);
  return std::strcmp(name, "HOLDDRAW.LCK") == 0 ||
         std::strncmp(name, "HOLDDRAW.DAT", 12) == 0;
}

int refusal() {
  const char* e = std::getenv("HOLDDRAW_LOCK_ERRNO");
  return e ? std::atoi(e) : ENOLCK;
}

}  // namespace

bool shim::answer_fcntl(int fd, int cmd, int* result) {
  if (!is_lock_request(cmd) || !refused_file(fd)) return false;
  errno = refusal();
  *result = -1;
  return true;
}
