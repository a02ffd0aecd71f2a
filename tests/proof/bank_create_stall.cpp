// A node slowed down at the worst moment of creating the time-bank file:
// preloaded into the built door, it makes the first lock request on an
// ORV-BANK.EXT that is still empty (the door has just created it) wait a
// second first, so that another node can write its record into the new
// file before the creator holds its locks.  Every other request goes on
// at once.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "proof/preload_shim.h"

namespace {

bool new_bank_file(int fd) {
  char path[4096];
  struct stat st {};
  return std::strcmp(shim::fd_name(fd, path, sizeof path), "ORV-BANK.EXT") ==
             0 &&
         fstat(fd, &st) == 0 && st.st_size == 0;
}

bool stalled = false;

}  // namespace

bool shim::answer_fcntl(int fd, int cmd, int*) {
  bool lock = cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW;
  if (lock && !stalled && new_bank_file(fd)) {
    stalled = true;
    usleep(1000 * 1000);
  }
  return false;
}
