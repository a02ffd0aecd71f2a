// share_open: files opened under DOS-like sharing levels and DOS text mode.
// The levels are emulated with open-file-description byte-range locks on
// reserved offsets far past any real end of file, so the file's own bytes
// stay free for whatever locking other programs do.  Only regular files
// open, without ever waiting in open() itself; a path is walked one part
// at a time, and a link in any part is followed only when this user or
// root made it.  The files made for the nodes get their mode and group
// from their directory, never from the umask.  Which level and which
// audience a caller asks for is left to bbs/shared.cpp and the callers.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

char failure_reason[600] = "";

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

// The records tool run by root: directories on the way to a file it
// writes must be root's alone.
int root_only = 0;

int link_trusted(const struct stat& st) {
  return st.st_uid == geteuid() || st.st_uid == 0;
}

void refuse_link(const struct stat& st, const char* where) {
  if (where != nullptr)
    set_reason("a link owned by another user (uid %u) at %s, not followed",
               static_cast<unsigned>(st.st_uid), where);
  else
    set_reason("a link owned by another user (uid %u), not followed",
               static_cast<unsigned>(st.st_uid));
  errno = ELOOP;
}

void name_of_user(uid_t uid, char* out, size_t len) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buf[1024];
  if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found != nullptr)
    std::snprintf(out, len, "%s", pw.pw_name);
  else
    std::snprintf(out, len, "uid %u", static_cast<unsigned>(uid));
}

void name_of_group(gid_t gid, char* out, size_t len) {
  struct group gr {};
  struct group* found = nullptr;
  char buf[4096];
  if (getgrgid_r(gid, &gr, buf, sizeof buf, &found) == 0 && found != nullptr)
    std::snprintf(out, len, "%s", gr.gr_name);
  else
    std::snprintf(out, len, "gid %u", static_cast<unsigned>(gid));
}

// Root's rule for a directory on the way to a file it writes: root owns
// it, and nobody else may write in it; on the way (not the file's own
// directory) a sticky one, such as /tmp, is enough, since no one else can
// replace root's entries there.  0, or 1 with the reason.
int root_may_pass(const struct stat& st, const char* shown, int own_dir) {
  char who[80];
  if (st.st_uid != 0) {
    name_of_user(st.st_uid, who, sizeof who);
    set_reason("the directory %s belongs to %s, not to root", shown, who);
    errno = EPERM;
    return 1;
  }
  int others = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (others && (own_dir || (st.st_mode & S_ISVTX) == 0)) {
    if (st.st_mode & S_IWOTH) {
      set_reason("the directory %s can be written by every user (mode %04o)",
                 shown, static_cast<unsigned>(st.st_mode & 07777));
    } else {
      name_of_group(st.st_gid, who, sizeof who);
      set_reason("the directory %s can be written by the group %s (mode %04o)",
                 shown, who, static_cast<unsigned>(st.st_mode & 07777));
    }
    errno = EPERM;
    return 1;
  }
  return 0;
}

// Appends a part to the directory as walked, for messages.
void shown_append(char* shown, size_t len, const char* part) {
  size_t n = std::strlen(shown);
  if (std::strcmp(shown, ".") == 0 && std::strcmp(part, "..") != 0) {
    std::snprintf(shown, len, "%s", part);
    return;
  }
  std::snprintf(shown + n, len - n, "%s%s",
                n > 0 && shown[n - 1] == '/' ? "" : "/", part);
}

// Opens the directory that holds the last part of path, which is read from
// the directory from (AT_FDCWD: the working directory), one part at a
// time: every part is opened without following a link, and a link is
// followed only when this user or root made it.  Fills the place's
// directory, name and shown directory.  0, or 1 with errno and the reason.
int walk_to_parent(int from, const char* path, SharePlace* place, int* hops,
                   int writes) {
  char rest[SHARE_PATH_MAX];
  int check = writes && root_only;
  if (path[0] == 0) {
    set_reason_errno(ENOENT);
    return 1;
  }
  // Root's check covers the whole way, so a relative path starts at "/".
  if (check && path[0] != '/' && from == AT_FDCWD) {
    char cwd[SHARE_PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
      set_reason_errno(errno);
      return 1;
    }
    if (std::snprintf(rest, sizeof rest, "%s/%s", cwd, path) >=
        static_cast<int>(sizeof rest)) {
      set_reason_errno(ENAMETOOLONG);
      return 1;
    }
  } else if (std::snprintf(rest, sizeof rest, "%s", path) >=
             static_cast<int>(sizeof rest)) {
    set_reason_errno(ENAMETOOLONG);
    return 1;
  }
  char* shown = place->shown;
  size_t shown_len = sizeof place->shown;
  int dir;
  if (rest[0] == '/') {
    dir = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::snprintf(shown, shown_len, "/");
  } else {
    dir = from == AT_FDCWD ? open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)
                           : fcntl(from, F_DUPFD_CLOEXEC, 0);
    if (from == AT_FDCWD) std::snprintf(shown, shown_len, ".");
  }
  if (dir < 0) {
    set_reason_errno(errno);
    return 1;
  }
  struct stat dst {};
  if (fstat(dir, &dst) != 0 ||
      (check && rest[0] == '/' && root_may_pass(dst, shown, 0))) {
    if (errno != EPERM) set_reason_errno(errno);
    close(dir);
    return 1;
  }
  char* p = rest;
  for (;;) {
    while (*p == '/') p++;
    char* end = std::strchr(p, '/');
    size_t n = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
    const char* after = p + n;
    while (*after == '/') after++;
    int last = *after == 0;
    char part[NAME_MAX + 1];
    if (n > NAME_MAX) {
      close(dir);
      set_reason_errno(ENAMETOOLONG);
      return 1;
    }
    std::memcpy(part, p, n);
    part[n] = 0;
    if (last) {
      // A path ending in a directory ("/", "dir/") names that directory.
      std::snprintf(place->name, sizeof place->name, "%s", n > 0 ? part : ".");
      break;
    }
    if (std::strcmp(part, ".") == 0) {
      p += n;
      continue;
    }
    int fd;
    do fd = openat(dir, part, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
      int err = errno;
      if (fd >= 0) close(fd);
      close(dir);
      set_reason_errno(err);
      return 1;
    }
    if (S_ISLNK(st.st_mode)) {
      char where[SHARE_PATH_MAX];
      std::snprintf(where, sizeof where, "%s", shown);
      shown_append(where, sizeof where, part);
      if (!link_trusted(st) || ++*hops > MAX_LINK_HOPS) {
        if (!link_trusted(st)) {
          refuse_link(st, where);
        } else {
          set_reason("too many links in the path");
          errno = ELOOP;
        }
        close(fd);
        close(dir);
        return 1;
      }
      char to[SHARE_PATH_MAX];
      ssize_t got = readlinkat(fd, "", to, sizeof to - 1);
      int err = errno;
      close(fd);
      if (got <= 0) {
        close(dir);
        set_reason_errno(got < 0 ? err : ENOENT);
        return 1;
      }
      to[got] = 0;
      char next[SHARE_PATH_MAX];
      if (std::snprintf(next, sizeof next, "%s/%s", to, after) >=
          static_cast<int>(sizeof next)) {
        close(dir);
        set_reason_errno(ENAMETOOLONG);
        return 1;
      }
      std::memcpy(rest, next, sizeof rest);
      p = rest;
      if (to[0] == '/') {
        close(dir);
        dir = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        std::snprintf(shown, shown_len, "/");
        if (dir < 0 || fstat(dir, &dst) != 0 ||
            (check && root_may_pass(dst, shown, 0))) {
          if (errno != EPERM) set_reason_errno(errno);
          if (dir >= 0) close(dir);
          return 1;
        }
      }
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      close(fd);
      close(dir);
      set_reason_errno(ENOTDIR);
      return 1;
    }
    shown_append(shown, shown_len, part);
    if (check && root_may_pass(st, shown, 0)) {
      close(fd);
      close(dir);
      return 1;
    }
    close(dir);
    dir = fd;
    dst = st;
    p += n;
  }
  if (check && root_may_pass(dst, shown, 1)) {
    close(dir);
    return 1;
  }
  place->dir = dir;
  place->dir_uid = dst.st_uid;
  place->dir_gid = dst.st_gid;
  place->dir_mode = dst.st_mode;
  return 0;
}

// The path a link at path holds, as a path from where path is looked up.
int link_path(const char* path, const char* to, char* out, size_t len) {
  const char* slash = std::strrchr(path, '/');
  int made;
  if (to[0] == '/' || slash == nullptr)
    made = std::snprintf(out, len, "%s", to);
  else
    made = std::snprintf(out, len, "%.*s/%s", static_cast<int>(slash - path),
                         path, to);
  if (made < 0 || static_cast<size_t>(made) >= len) {
    set_reason_errno(ENAMETOOLONG);
    return 1;
  }
  return 0;
}

// The class of a file made for the nodes, from its directory.
mode_t made_mode(FileAudience audience, mode_t dir_mode) {
  int group = (dir_mode & S_IWGRP) != 0;
  if (audience == FILE_NODES || audience == FILE_NODES_ONLY)
    return group ? 0660 : 0600;
  return group ? 0664 : 0644;
}

void words_of_mode(char* out, size_t len, const struct stat& st) {
  char owner[80], group[80];
  name_of_user(st.st_uid, owner, sizeof owner);
  name_of_group(st.st_gid, group, sizeof group);
  std::snprintf(out, len, "mode %04o, owner %s, group %s",
                static_cast<unsigned>(st.st_mode & 07777), owner, group);
}

// 1 when a file of the nodes in place's directory keeps some node of the
// directory's group from reading and writing it.
int shuts_out_group(const struct stat& st, const SharePlace& place) {
  if ((place.dir_mode & S_IWGRP) == 0) return 0;
  mode_t need = st.st_gid == place.dir_gid ? 0660 : 0666;
  return (st.st_mode & need) != need;
}

void refuse_shut_out(const struct stat& st, const SharePlace& place) {
  char now[200], group[80];
  words_of_mode(now, sizeof now, st);
  name_of_group(place.dir_gid, group, sizeof group);
  set_reason(
      "the other nodes of the group %s cannot use it (%s): its owner or root "
      "should run chgrp %s and chmod 660 on it",
      group, now, group);
  errno = EACCES;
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

// A file just made: the directory's group and its class's mode, whatever
// the umask (the group first, since a change of group may clear bits).
void make_for(int fd, FileAudience audience, const SharePlace& place) {
  if (fchown(fd, static_cast<uid_t>(-1), place.dir_gid) != 0) {
    // Where this user may not give it the group, it keeps its own.
  }
  if (fchmod(fd, made_mode(audience, place.dir_mode)) != 0) {
  }
}

// A file of the nodes that is there already: this user's own is given what
// the nodes need (the lock and the record, which no one else needs to
// read, exactly their class's mode); another's that keeps a node of the
// group out is refused.  0, or 1 with the reason.
int settle(int fd, struct stat st, FileAudience audience,
           const SharePlace& place) {
  if (audience != FILE_NODES && audience != FILE_NODES_ONLY) return 0;
  if (st.st_uid == geteuid()) {
    int group = (place.dir_mode & S_IWGRP) != 0;
    if (group && st.st_gid != place.dir_gid &&
        fchown(fd, static_cast<uid_t>(-1), place.dir_gid) == 0)
      st.st_gid = place.dir_gid;
    mode_t want = made_mode(audience, place.dir_mode);
    // The log and the bank files are only ever opened up to the nodes.
    if (audience == FILE_NODES) want |= st.st_mode & 0777;
    if ((st.st_mode & 07777) != want && fchmod(fd, want) == 0)
      st.st_mode = (st.st_mode & ~07777) | want;
  }
  if (!shuts_out_group(st, place)) return 0;
  refuse_shut_out(st, place);
  return 1;
}

// Opens path's file by the walk, creating it (only when missing: O_EXCL)
// for a creating flag set.  The descriptor, or -1 with errno and the
// reason; place->dir stays open either way (-1 when the walk failed).
int open_place(const char* path, int flags, int writes, int follow_last,
               SharePlace* place, int* created) {
  *created = 0;
  for (int tries = 0; tries <= MAX_LINK_HOPS; tries++) {
    if (follow_last) {
      if (share_find_place(path, writes, place) != 0) return -1;
    } else {
      int hops = 0;
      place->dir = -1;
      std::snprintf(place->path, sizeof place->path, "%s", path);
      if (walk_to_parent(AT_FDCWD, path, place, &hops, writes) != 0) {
        place->dir = -1;
        return -1;
      }
    }
    int plain = (flags & ~(O_CREAT | O_EXCL)) | O_NOFOLLOW | O_CLOEXEC;
    int fd = -1;
    if ((flags & O_EXCL) == 0) {
      do fd = openat(place->dir, place->name, plain);
      while (fd < 0 && errno == EINTR);
      if (fd >= 0 || errno != ENOENT || (flags & O_CREAT) == 0) {
        if (fd < 0 && errno == ELOOP && !follow_last) {
          set_reason("it is a symbolic link");
          errno = ELOOP;
          return -1;
        }
        if (fd < 0 && errno == ELOOP) {
          // Made a link since the walk looked: walk again.
          close(place->dir);
          place->dir = -1;
          continue;
        }
        if (fd < 0) set_reason_errno(errno);
        return fd;
      }
    }
    do fd = openat(place->dir, place->name, plain | O_CREAT | O_EXCL, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      *created = 1;
      return fd;
    }
    if (errno != EEXIST || (flags & O_EXCL) != 0) {
      set_reason_errno(errno);
      return -1;
    }
    if (!follow_last) {
      // EEXIST for a link at the name, or a file made in between.
      struct stat st {};
      if (fstatat(place->dir, place->name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(st.st_mode)) {
        set_reason("it is a symbolic link");
        errno = ELOOP;
        return -1;
      }
    }
    close(place->dir);  // made by another in between: open it as it is
    place->dir = -1;
  }
  set_reason("too many links in the path");
  errno = ELOOP;
  return -1;
}

// After a refused open of a file of the nodes: when its mode is what
// keeps this user out, says so.  1 when it did.
int explain_refusal(const SharePlace& place, FileAudience audience) {
  if (audience != FILE_NODES && audience != FILE_NODES_ONLY) return 0;
  if (place.dir < 0 || (errno != EACCES && errno != EPERM)) return 0;
  struct stat st {};
  if (fstatat(place.dir, place.name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode) || !shuts_out_group(st, place))
    return 0;
  refuse_shut_out(st, place);
  return 1;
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

void share_trust_root_only(int on) {
  root_only = on;
}

int share_find_place(const char* path, int writes, SharePlace* place) {
  place->dir = -1;
  place->exists = 0;
  char cur[SHARE_PATH_MAX];
  if (std::snprintf(cur, sizeof cur, "%s", path) >=
          static_cast<int>(sizeof cur) ||
      std::snprintf(place->path, sizeof place->path, "%s", path) >=
          static_cast<int>(sizeof place->path)) {
    set_reason_errno(ENAMETOOLONG);
    return 1;
  }
  int from = AT_FDCWD;
  int hops = 0;
  for (;;) {
    int walked = walk_to_parent(from, cur, place, &hops, writes);
    if (from != AT_FDCWD) close(from);
    if (walked != 0) {
      place->dir = -1;
      return 1;
    }
    struct stat st {};
    if (fstatat(place->dir, place->name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return 0;  // no file yet: this is where it goes
      set_reason_errno(errno);
      close(place->dir);
      place->dir = -1;
      return 1;
    }
    if (!S_ISLNK(st.st_mode)) {
      place->exists = 1;
      return 0;
    }
    char to[SHARE_PATH_MAX];
    ssize_t got = -1;
    if (!link_trusted(st)) {
      refuse_link(st, nullptr);
    } else if (++hops > MAX_LINK_HOPS) {
      set_reason("too many links in the path");
      errno = ELOOP;
    } else {
      got = readlinkat(place->dir, place->name, to, sizeof to - 1);
      if (got <= 0) set_reason_errno(got < 0 ? errno : ENOENT);
    }
    char next[SHARE_PATH_MAX];
    if (got > 0) {
      to[got] = 0;
      if (link_path(place->path, to, next, sizeof next) != 0) got = -1;
    }
    if (got <= 0) {
      close(place->dir);
      place->dir = -1;
      return 1;
    }
    std::memcpy(place->path, next, sizeof place->path);
    std::memcpy(cur, to, sizeof cur);
    from = place->dir;
    place->dir = -1;
  }
}

int resolve_trusted_path(const char* path, char* out, size_t out_len) {
  SharePlace place;
  if (share_find_place(path, 0, &place) != 0) return 1;
  close(place.dir);
  if (std::snprintf(out, out_len, "%s", place.path) >=
      static_cast<int>(out_len)) {
    set_reason_errno(ENAMETOOLONG);
    return 1;
  }
  return 0;
}

int share_root_may_use(const char* path, int file_too) {
  // Only root's rule and a refused link count here: a file or directory
  // that is missing is left to the work itself to report.
  SharePlace place;
  if (share_find_place(path, 1, &place) != 0)
    return errno == EPERM || errno == ELOOP ? 1 : 0;
  struct stat st {};
  int bad = 0;
  if (file_too) {
    char shown[SHARE_PATH_MAX + 8], who[80];
    if (fstatat(place.dir, place.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      bad = 0;
    } else if (st.st_uid != 0) {
      name_of_user(st.st_uid, who, sizeof who);
      set_reason("it belongs to %s, not to root", who);
      bad = 1;
    } else if (st.st_mode & (S_IWGRP | S_IWOTH)) {
      name_of_group(st.st_gid, who, sizeof who);
      if (st.st_mode & S_IWOTH)
        std::snprintf(shown, sizeof shown, "every user");
      else
        std::snprintf(shown, sizeof shown, "the group %s", who);
      set_reason("it can be written by %s (mode %04o)", shown,
                 static_cast<unsigned>(st.st_mode & 07777));
      bad = 1;
    }
    if (bad) errno = EPERM;
  }
  int err = errno;
  close(place.dir);
  errno = err;
  return bad;
}

int share_open_fd(const char* path, int flags, FileAudience audience) {
  SharePlace place;
  int created = 0;
  int fd = open_place(path, flags | O_NONBLOCK, 1, 0, &place, &created);
  if (fd < 0) {
    int err = errno;
    explain_refusal(place, audience);
    if (place.dir >= 0) close(place.dir);
    errno = err;
    return -1;
  }
  struct stat st {};
  int bad = 0;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    set_reason("it is %s, not a regular file", kind_of(st.st_mode));
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    bad = 1;
  } else if (created) {
    make_for(fd, audience, place);
  } else {
    bad = settle(fd, st, audience, place);
  }
  int err = errno;
  close(place.dir);
  if (bad) {
    close(fd);
    errno = err;
    return -1;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

unsigned share_made_mode(FileAudience audience, unsigned dir_mode) {
  return made_mode(audience == FILE_AS_FOUND ? FILE_READERS : audience,
                   static_cast<mode_t>(dir_mode));
}

int share_check_path(const char* path, int writes) {
  SharePlace place;
  int hops = 0;
  place.dir = -1;
  if (walk_to_parent(AT_FDCWD, path, &place, &hops, writes) != 0)
    return errno == ELOOP || errno == EPERM ? 1 : 0;
  close(place.dir);
  return 0;
}

int share_is_root() {
  return geteuid() == 0 ? 1 : 0;
}

int share_owner_name(const char* path, char* out, size_t len) {
  struct stat st {};
  if (stat(path, &st) != 0 || st.st_uid == 0) return 1;
  name_of_user(st.st_uid, out, len);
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
                 int* denied, FileAudience audience) {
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
  int plain_reader =
      !m.write && (share == SHARE_DENY_NONE || share == SHARE_UNLOCKED);
  int flags = plain_reader ? O_RDONLY : O_RDWR;
  if (m.create) flags |= O_CREAT;
  if (m.exclusive) flags |= O_EXCL;
  if (m.append) flags |= O_APPEND;
  flags |= O_NONBLOCK | O_NOCTTY;
  SharePlace place;
  int created = 0;
  int fd = open_place(path, flags, m.write || m.create, 1, &place, &created);
  if (fd < 0) {
    int err = errno;
    // A mode that shuts the nodes out is no conflict to wait out.
    *denied = is_denial(err) && !explain_refusal(place, audience);
    if (place.dir >= 0) close(place.dir);
    errno = err;
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    close(place.dir);
    set_reason("%s, not a regular file", kind_of(st.st_mode));
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  int unusable = 0;
  if (created)
    make_for(fd, audience, place);
  else
    unusable = settle(fd, st, audience, place);
  close(place.dir);
  if (unusable) {
    close(fd);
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
  int locked =
      share == SHARE_UNLOCKED && !m.write ? 0 : take_share_locks(fd, m, share);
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
