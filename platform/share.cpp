// share_open: files opened under DOS-like sharing levels and DOS text mode.
// The levels are emulated with open-file-description byte-range locks on
// reserved offsets far past any real end of file, so the file's own bytes
// stay free for whatever locking other programs do.  Only regular files
// open, without ever waiting in open() itself, and a link is followed only
// when this user or root made it.  Which level a caller asks for is left to
// bbs/shared.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

// Lock bytes, one per access and one per denial, and the guard under which
// an opener tests and takes them.  Access and denial bytes are held shared
// (read locks) for the life of the stream; the guard only while opening.
constexpr off_t LOCK_BASE = off_t{1} << 62;
constexpr off_t LOCK_GUARD = LOCK_BASE + 0;
constexpr off_t LOCK_ACCESS_READ = LOCK_BASE + 1;
constexpr off_t LOCK_ACCESS_WRITE = LOCK_BASE + 2;
constexpr off_t LOCK_DENY_READ = LOCK_BASE + 3;
constexpr off_t LOCK_DENY_WRITE = LOCK_BASE + 4;
// Longest wait for another opener's guard.
constexpr int GUARD_WAIT_MS = 1000;

// Links followed one after another before the path counts as a loop.
constexpr int MAX_LINK_HOPS = 8;

char failure_reason[160] = "";

void set_reason(const char* format, ...) __attribute__((format(printf, 1, 2)));
void set_reason(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(failure_reason, sizeof failure_reason, format, args);
  va_end(args);
}

void set_reason_errno(int err) {
  if (err == ENOENT)
    set_reason("no such file");
  else
    set_reason("%s", std::strerror(err));
  errno = err;
}

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a link";
  return "not a plain file";
}

// cur names a symbolic link: replaces it with the path the link holds
// (relative to the link's directory), provided the link belongs to this
// user or to root.  The link is read through a descriptor of the link
// itself, so what is checked is what is followed.  Returns 0, or 1 with
// errno and the reason set.
int follow_link(char* cur, size_t len) {
  int lfd = open(cur, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (lfd < 0) {
    set_reason_errno(errno);
    return 1;
  }
  struct stat st {};
  if (fstat(lfd, &st) != 0 || !S_ISLNK(st.st_mode)) {
    close(lfd);
    set_reason("too many links in the path");
    errno = ELOOP;
    return 1;
  }
  if (st.st_uid != geteuid() && st.st_uid != 0) {
    close(lfd);
    set_reason("a link owned by another user (uid %u), not followed",
               static_cast<unsigned>(st.st_uid));
    errno = ELOOP;
    return 1;
  }
  char to[SHARE_PATH_MAX];
  ssize_t n = readlinkat(lfd, "", to, sizeof to - 1);
  int err = errno;
  close(lfd);
  if (n <= 0) {
    set_reason_errno(n < 0 ? err : ENOENT);
    return 1;
  }
  to[n] = 0;
  char next[SHARE_PATH_MAX];
  const char* slash = std::strrchr(cur, '/');
  int made;
  if (to[0] == '/' || slash == nullptr)
    made = std::snprintf(next, sizeof next, "%s", to);
  else
    made = std::snprintf(next, sizeof next, "%.*s/%s",
                         static_cast<int>(slash - cur), cur, to);
  if (made < 0 || static_cast<size_t>(made) >= len ||
      static_cast<size_t>(made) >= sizeof next) {
    set_reason_errno(ENAMETOOLONG);
    return 1;
  }
  std::memcpy(cur, next, static_cast<size_t>(made) + 1);
  return 0;
}

// open() that never follows a link of the last part itself: a trusted
// link is read and its target opened in turn.  -1 with errno and the
// reason set.
int open_trusting_links(const char* path, int flags, mode_t mode) {
  char cur[SHARE_PATH_MAX];
  if (std::snprintf(cur, sizeof cur, "%s", path) >=
      static_cast<int>(sizeof cur)) {
    set_reason_errno(ENAMETOOLONG);
    return -1;
  }
  for (int hop = 0;; hop++) {
    int fd;
    do fd = open(cur, flags | O_NOFOLLOW | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) return fd;
    if (errno != ELOOP || hop == MAX_LINK_HOPS) {
      set_reason_errno(errno);
      return -1;
    }
    if (follow_link(cur, sizeof cur) != 0) return -1;
  }
}

struct ModeParts {
  int read;       // the stream reads
  int write;      // the stream writes
  int truncate;   // emptied once the sharing check has passed
  int append;     // writes go to the end
  int exclusive;  // created only when missing ('x')
  int create;
  int text;  // DOS text mode ('t')
};

int parse_mode(const char* mode, ModeParts* parts) {
  *parts = ModeParts{};
  int plus = std::strchr(mode, '+') != nullptr;
  parts->text = std::strchr(mode, 't') != nullptr;
  parts->exclusive = std::strchr(mode, 'x') != nullptr;
  switch (mode[0]) {
    case 'r':
      parts->read = 1;
      parts->write = plus;
      break;
    case 'w':
      parts->write = 1;
      parts->read = plus;
      parts->truncate = 1;
      parts->create = 1;
      break;
    case 'a':
      parts->write = 1;
      parts->read = plus;
      parts->append = 1;
      parts->create = 1;
      break;
    default:
      return 1;
  }
  return 0;
}

int lock_byte(int fd, int cmd, short type, off_t at) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  for (;;) {
    if (fcntl(fd, cmd, &fl) == 0) return 0;
    if (errno != EINTR) return 1;
  }
}

// 1 when another open file description holds any lock on the byte.
int held_by_other(int fd, off_t at) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return 1;
  return fl.l_type != F_UNLCK;
}

// Tests the other openers' locks against ours and takes ours, under the
// guard.  Readers that deny nothing take the guard shared (they never
// conflict with each other); everyone else takes it exclusive.  Returns 0
// when the file may be used, 1 on a sharing conflict, 2 when the locks
// cannot be taken at all (errno says why).
int take_share_locks(int fd, const ModeParts& m, ShareMode share) {
  int deny_read = share == SHARE_DENY_ALL;
  int deny_write = share != SHARE_DENY_NONE;
  int plain_reader = !m.write && share == SHARE_DENY_NONE;
  // Openers hold the guard only for a moment: one held longer (a stuck or
  // hostile process) counts as a refusal, which the retrying kinds retry
  // within their window.  A file system that cannot lock opens nothing:
  // without the locks there is no sharing to speak of.
  switch (lock_wait(fd, !plain_reader, LOCK_GUARD, GUARD_WAIT_MS)) {
    case LOCK_WAIT_TAKEN:
      break;
    case LOCK_WAIT_HUNG_UP:
    case LOCK_WAIT_TIMED_OUT:
      errno = EACCES;
      return 1;
    case LOCK_WAIT_UNAVAILABLE:
      errno = ENOLCK;
      return 2;
    default:
      return 2;
  }
  int conflict = (m.read && held_by_other(fd, LOCK_DENY_READ)) ||
                 (m.write && held_by_other(fd, LOCK_DENY_WRITE)) ||
                 (deny_read && held_by_other(fd, LOCK_ACCESS_READ)) ||
                 (deny_write && held_by_other(fd, LOCK_ACCESS_WRITE));
  if (!conflict) {
    const off_t mine[] = {
        m.read ? LOCK_ACCESS_READ : -1, m.write ? LOCK_ACCESS_WRITE : -1,
        deny_read ? LOCK_DENY_READ : -1, deny_write ? LOCK_DENY_WRITE : -1};
    for (off_t at : mine) {
      if (at >= 0 && lock_byte(fd, F_OFD_SETLK, F_RDLCK, at) != 0) conflict = 1;
    }
  }
  lock_byte(fd, F_OFD_SETLK, F_UNLCK, LOCK_GUARD);
  return conflict;
}

/* DOS text mode: LF written as CR LF, CR LF read as LF. */

struct TextFile {
  int fd;
  size_t pos;
  size_t len;
  unsigned char raw[4096];
};

// Next raw byte, -1 at the end of the file, -2 on a read error.
int raw_next(TextFile* t, int consume) {
  if (t->pos == t->len) {
    ssize_t n;
    do n = read(t->fd, t->raw, sizeof t->raw);
    while (n < 0 && errno == EINTR);
    if (n < 0) return -2;
    if (n == 0) return -1;
    t->pos = 0;
    t->len = static_cast<size_t>(n);
  }
  int b = t->raw[t->pos];
  if (consume) ++t->pos;
  return b;
}

ssize_t text_read(void* cookie, char* buf, size_t size) {
  TextFile* t = static_cast<TextFile*>(cookie);
  size_t out = 0;
  while (out < size) {
    int b = raw_next(t, 1);
    if (b == -2) return out > 0 ? static_cast<ssize_t>(out) : -1;
    if (b == -1) break;
    if (b == '\r' && raw_next(t, 0) == '\n') b = raw_next(t, 1);
    buf[out++] = static_cast<char>(b);
  }
  return static_cast<ssize_t>(out);
}

int write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return 1;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

ssize_t text_write(void* cookie, const char* buf, size_t size) {
  TextFile* t = static_cast<TextFile*>(cookie);
  char out[2 * 1024];
  size_t done = 0;
  while (done < size) {
    size_t n = 0;
    size_t from = done;
    while (done < size && n + 2 <= sizeof out) {
      if (buf[done] == '\n') out[n++] = '\r';
      out[n++] = buf[done++];
    }
    if (write_all(t->fd, out, n) != 0)
      return from > 0 ? static_cast<ssize_t>(from) : -1;
  }
  return static_cast<ssize_t>(size);
}

int text_seek(void* cookie, off64_t* offset, int whence) {
  TextFile* t = static_cast<TextFile*>(cookie);
  off_t target = *offset;
  // Bytes read ahead but not yet handed out lie before the descriptor.
  if (whence == SEEK_CUR) target -= static_cast<off_t>(t->len - t->pos);
  off_t at = lseek(t->fd, target, whence);
  if (at < 0) return -1;
  t->pos = t->len = 0;
  *offset = at;
  return 0;
}

int text_close(void* cookie) {
  TextFile* t = static_cast<TextFile*>(cookie);
  int rc = close(t->fd);
  std::free(t);
  return rc;
}

FILE* text_stream(int fd, const ModeParts& m) {
  TextFile* t = static_cast<TextFile*>(std::malloc(sizeof(TextFile)));
  if (t == nullptr) return nullptr;
  t->fd = fd;
  t->pos = t->len = 0;
  cookie_io_functions_t io{};
  io.read = text_read;
  io.write = text_write;
  io.seek = text_seek;
  io.close = text_close;
  // The descriptor already appends and was already emptied.
  const char* mode = m.read && m.write ? "r+" : m.write ? "w" : "r";
  FILE* f = fopencookie(t, mode, io);
  if (f == nullptr) std::free(t);
  return f;
}

int is_denial(int err) {
  return err == EACCES || err == EPERM || err == EROFS || err == EAGAIN;
}

const char* stream_mode(const ModeParts& m) {
  return m.read && m.write ? (m.append ? "a+b" : "r+b")
         : m.write         ? (m.append ? "ab" : "wb")
                           : "rb";
}

}  // namespace

const char* share_failure_reason() {
  return failure_reason;
}

void share_set_failure(const char* reason) {
  int err = errno;
  if (reason != nullptr)
    set_reason("%s", reason);
  else
    set_reason_errno(err);
  errno = err;
}

int resolve_trusted_path(const char* path, char* out, size_t out_len) {
  char cur[SHARE_PATH_MAX];
  if (std::snprintf(cur, sizeof cur, "%s", path) >=
      static_cast<int>(sizeof cur)) {
    set_reason_errno(ENAMETOOLONG);
    return 1;
  }
  for (int hop = 0;; hop++) {
    struct stat st {};
    if (lstat(cur, &st) != 0) {
      // No file yet: cur is where it will be made.
      if (errno != ENOENT) {
        set_reason_errno(errno);
        return 1;
      }
      break;
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (hop == MAX_LINK_HOPS) {
      set_reason("too many links in the path");
      errno = ELOOP;
      return 1;
    }
    if (follow_link(cur, sizeof cur) != 0) return 1;
  }
  if (std::snprintf(out, out_len, "%s", cur) >= static_cast<int>(out_len)) {
    set_reason_errno(ENAMETOOLONG);
    return 1;
  }
  return 0;
}

FILE* share_stream(int fd, const char* mode) {
  ModeParts m;
  if (parse_mode(mode, &m) != 0) {
    errno = EINVAL;
    return nullptr;
  }
  return m.text ? text_stream(fd, m) : fdopen(fd, stream_mode(m));
}

FILE* share_open(const char* path, const char* mode, ShareMode share,
                 int* denied) {
  int refused = 0;
  if (denied == nullptr) denied = &refused;
  *denied = 0;
  ModeParts m;
  if (path == nullptr || parse_mode(mode, &m) != 0) {
    set_reason_errno(EINVAL);
    return nullptr;
  }
  // A descriptor that takes the exclusive guard needs write access, and
  // shared locks need read access: every opener but a plain reader opens
  // read-write, whatever the stream itself does.  O_NONBLOCK keeps open()
  // from waiting on a FIFO or a device; such a file is refused below.
  int plain_reader = !m.write && share == SHARE_DENY_NONE;
  int flags = plain_reader ? O_RDONLY : O_RDWR;
  if (m.create) flags |= O_CREAT;
  if (m.exclusive) flags |= O_EXCL;
  if (m.append) flags |= O_APPEND;
  flags |= O_NONBLOCK | O_NOCTTY;
  int fd = open_trusting_links(path, flags, 0666);
  if (fd < 0) {
    *denied = is_denial(errno);
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    set_reason("%s, not a regular file", kind_of(st.st_mode));
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    set_reason_errno(errno);
    close(fd);
    return nullptr;
  }
  // The read-only attribute: no write bit set refuses every writer, root
  // too (whom the system itself would let through).
  if (m.write && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    close(fd);
    *denied = 1;
    set_reason("write-protected (no write permission bit)");
    errno = EACCES;
    return nullptr;
  }
  int locked = take_share_locks(fd, m, share);
  if (locked != 0) {
    int err = errno;
    close(fd);
    *denied = locked == 1;
    if (locked == 1) {
      set_reason("in use by another program");
      errno = EAGAIN;
    } else {
      errno = err;
      set_reason(err == ENOLCK ? "locking is not available on this file system"
                               : std::strerror(err));
    }
    return nullptr;
  }
  // Emptied only now, so a refused writer never spoils the holder's file.
  // A file this call has just created started empty: whatever is in it now
  // another opener wrote under its own locks before ours were taken, and
  // it stays.
  if (m.truncate && !m.exclusive && ftruncate(fd, 0) != 0) {
    int err = errno;
    close(fd);
    *denied = is_denial(err);
    set_reason_errno(err);
    return nullptr;
  }
  FILE* f = m.text ? text_stream(fd, m) : fdopen(fd, stream_mode(m));
  if (f == nullptr) {
    int err = errno;
    close(fd);
    set_reason_errno(err);
  }
  return f;
}
