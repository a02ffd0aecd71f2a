// Helper processes that finish a piece of file work while the door goes on
// with its caller: a copy of the door that holds none of its caller's line
// or screen, ends by one report to the door, is waited for by it and does
// not outlive it unless released.  What a helper does is its caller's.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

int report_fd = -1;   // in a helper: where its report goes
int release_fd = -1;  // in a helper: a byte here lets it outlive the door
volatile sig_atomic_t released = 0;  // that byte has been read

// Reads the release byte once.  Outside the handler the door's death
// signal is held meanwhile: the handler coming between the read and the
// flag would find the byte gone and end a released helper.
int take_release() {
  char c;
  if (!released && read(release_fd, &c, 1) == 1) released = 1;
  return released;
}

int take_release_held() {
  sigset_t usr1, old;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr1, &old);
  int got = take_release();
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return got;
}

// The door is gone: the helper goes with it, unless the door released it
// first (it then finishes its work on its own).
void on_door_gone(int) {
  if (take_release()) return;
  _exit(1);
}

// Every descriptor the door had (its caller's line, the sysop's terminal,
// standard input and output) is pointed at /dev/null in the helper, so
// nothing it does can reach them and no file it opens takes their numbers.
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

void default_signals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  // A hang-up is the door's to handle; the helper finishes its work
  // (bounded by its own waits) whatever the line does.
  sa.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGWINCH, &sa, nullptr);
  sa.sa_handler = SIG_DFL;
  const int dflt[] = {SIGTERM, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
  for (int sig : dflt) sigaction(sig, &sa, nullptr);
}

}  // namespace

int worker_start(int* report, int* release) {
  int p[2], r[2];
  if (pipe2(p, O_CLOEXEC) != 0) return -1;
  if (pipe2(r, O_CLOEXEC | O_NONBLOCK) != 0) {
    close(p[0]);
    close(p[1]);
    return -1;
  }
  pid_t door = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    close(p[0]);
    close(p[1]);
    close(r[0]);
    close(r[1]);
    return -1;
  }
  if (pid == 0) {
    close(p[0]);
    close(r[1]);
    report_fd = p[1];
    release_fd = r[0];
    default_signals();
    // A helper does not outlive its door, unless released: one killed with
    // it leaves the files as the last rename left them, whole.
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_door_gone;
    sigaction(SIGUSR1, &sa, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGUSR1);
    // Gone already (its death signal may come as well, and then finds the
    // release taken).
    if (getppid() != door && !take_release_held()) _exit(1);
    quiet_descriptors(p[1], r[0]);
    return 0;
  }
  close(p[1]);
  close(r[0]);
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
  return worker_is_helper() && take_release_held() ? 1 : 0;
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
