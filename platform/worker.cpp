// Helper processes that finish a piece of file work while the door goes on
// with its caller: a copy of the door that holds none of its caller's line
// or screen, ends by one report to the door, and finishes its work whatever
// ends the door (a hang-up, a stop signal to the node's process group, a
// kill of the door).  What a helper does, and the bound of its work, is its
// caller's.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/platform.h"

namespace {

// Longest wait for a new helper to leave the door's process group.
constexpr int UP_WAIT_MS = 2000;

int report_fd = -1;   // in a helper: where its report goes
int release_fd = -1;  // in a helper: a byte here says nobody reads the report
pid_t door_pid = 0;   // in a helper: the door that started it
int released = 0;     // the door let go of it, or is gone

// Every descriptor the door had (its caller's line, the sysop's terminal,
// standard input and output, a lock it held) is pointed at /dev/null in
// the helper, so nothing it does can reach them and no file it opens takes
// their numbers.
void quiet_descriptors(int keep, int keep_too) {
  int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  DIR* dir = opendir("/proc/self/fd");
  if (null_fd < 0 || dir == nullptr) _exit(1);
  int own = dirfd(dir);
  while (struct dirent* e = readdir(dir)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    int fd = std::atoi(e->d_name);
    if (fd != keep && fd != keep_too && fd != null_fd && fd != own)
      dup2(null_fd, fd);
  }
  closedir(dir);
  if (null_fd > 2) close(null_fd);
}

// A session the caller saw closed is the helper's to save whatever the
// node's line and the BBS do: hang-ups and stop signals are ignored (the
// door handles them), a report nobody reads any more fails quietly, and
// the faults end it as usual.
void helper_signals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = SIG_IGN;
  const int ignored[] = {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGWINCH, SIGPIPE};
  for (int sig : ignored) sigaction(sig, &sa, nullptr);
  sa.sa_handler = SIG_DFL;
  const int dflt[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGUSR1};
  for (int sig : dflt) sigaction(sig, &sa, nullptr);
}

}  // namespace

int worker_start(int* report, int* release) {
  int p[2], r[2], up[2];
  if (pipe2(p, O_CLOEXEC) != 0) return -1;
  if (pipe2(r, O_CLOEXEC | O_NONBLOCK) != 0) {
    close(p[0]);
    close(p[1]);
    return -1;
  }
  if (pipe2(up, O_CLOEXEC) != 0) {
    for (int fd : {p[0], p[1], r[0], r[1]}) close(fd);
    return -1;
  }
  pid_t door = getpid();
  // The stop signals wait while the helper is made: one that came before
  // the helper ignores them would end it (or run the door's handler in it).
  sigset_t stops, old;
  sigemptyset(&stops);
  const int stop_signals[] = {SIGHUP, SIGINT, SIGTERM, SIGQUIT};
  for (int sig : stop_signals) sigaddset(&stops, sig);
  sigprocmask(SIG_BLOCK, &stops, &old);
  pid_t pid = fork();
  if (pid != 0) sigprocmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) {
    for (int fd : {p[0], p[1], r[0], r[1], up[0], up[1]}) close(fd);
    return -1;
  }
  if (pid == 0) {
    close(p[0]);
    close(r[1]);
    report_fd = p[1];
    release_fd = r[0];
    door_pid = door;
    released = 0;
    helper_signals();
    sigprocmask(SIG_SETMASK, &old, nullptr);
    // A session of its own: what a BBS sends the node's process group (a
    // SIGKILL as its last resort included) and the hang-up of the node's
    // terminal never reach it; it ends by its own bound.
    setsid();
    durable_forget_pending();
    close(up[0]);
    close(up[1]);  // the door may go on: the helper is out of its group
    quiet_descriptors(p[1], r[0]);
    return 0;
  }
  close(p[1]);
  close(r[0]);
  close(up[1]);
  // Until the helper has its own session, a signal to the node's process
  // group would still reach it: the door waits for that (a moment, bounded
  // in case the system never runs the helper).
  struct pollfd pfd = {up[0], POLLIN, 0};
  while (poll(&pfd, 1, UP_WAIT_MS) < 0 && errno == EINTR) {
  }
  close(up[0]);
  *report = p[0];
  *release = r[1];
  return static_cast<int>(pid);
}

void worker_release(int release) {
  ssize_t w = write(release, "r", 1);
  (void)w;
}

int worker_is_helper() {
  return report_fd >= 0 ? 1 : 0;
}

int worker_released() {
  if (!worker_is_helper()) return 0;
  if (!released) {
    // A byte: the door let go of it; the end of the pipe or another
    // parent: the door is gone.
    char c;
    ssize_t n = read(release_fd, &c, 1);
    if (n >= 0 || getppid() != door_pid) released = 1;
  }
  return released;
}

void worker_end(int code, const char* message) {
  if (durable_flush_pending() != 0 && code == 0) code = 1;
  if (message != nullptr && message[0] != 0) {
    ssize_t w = write(report_fd, message, std::strlen(message));
    (void)w;
  }
  _exit(code);
}

WorkerState worker_wait(int pid, int report, int timeout_ms, char* message,
                        size_t len) {
  struct pollfd pfd = {report, POLLIN, 0};
  int r = poll(&pfd, 1, timeout_ms);
  if (r == 0 || (r < 0 && errno == EINTR)) return WORKER_RUNNING;
  // The report, if any, then the end of the pipe: the helper is gone.
  size_t got = 0;
  while (got + 1 < len) {
    ssize_t n = read(report, message + got, len - 1 - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (len > 0) message[got] = 0;
  close(report);
  int status = 0;
  pid_t w;
  do w = waitpid(pid, &status, 0);
  while (w < 0 && errno == EINTR);
  int ok = w == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return ok ? WORKER_DONE : WORKER_FAILED;
}

void worker_stop(int pid, int report) {
  kill(pid, SIGKILL);
  close(report);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}
