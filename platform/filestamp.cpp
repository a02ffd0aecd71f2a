// Telling whether a file has changed since it was read (its identity,
// device and inode, its size and the times of its last change, taken from
// the system) and whether a name is taken.  What to do about either is the
// caller's.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

void take(const struct stat& st, FileStamp* stamp) {
  stamp->device = static_cast<uint64_t>(st.st_dev);
  stamp->inode = static_cast<uint64_t>(st.st_ino);
  stamp->size = static_cast<int64_t>(st.st_size);
  stamp->modified_ns =
      static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp->changed_ns =
      static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

}  // namespace

int file_stamp(const char* path, FileStamp* stamp) {
  std::memset(stamp, 0, sizeof *stamp);
  struct stat st;
  if (stat(path, &st) != 0) return 1;
  take(st, stamp);
  return 0;
}

int file_stamp_of(FILE* f, FileStamp* stamp) {
  std::memset(stamp, 0, sizeof *stamp);
  struct stat st;
  if (f == nullptr) {
    errno = EBADF;
    return 1;
  }
  if (fstat(fileno(f), &st) != 0) return 1;
  take(st, stamp);
  return 0;
}

int file_stamps_equal(const FileStamp* a, const FileStamp* b) {
  return a->device == b->device && a->inode == b->inode && a->size == b->size &&
         a->modified_ns == b->modified_ns && a->changed_ns == b->changed_ns;
}

int path_exists(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0 || errno != ENOENT;
}
