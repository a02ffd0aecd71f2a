// Signals from the system: a hang-up or a request to stop takes the
// caller's line down and the door then leaves in order (never by the
// signal itself), SIGPIPE is ignored, and a fatal signal first gives every
// terminal its settings back.
#include <signal.h>
#include <sys/time.h>

#include <cstring>

#include "platform/platform.h"

namespace {

const int fatal_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
struct sigaction previous[sizeof fatal_signals / sizeof fatal_signals[0]];
int fatal_installed = 0;

// The door leaves through its exit, which writes the caller's minutes
// back to the BBS; ending the process here would lose them.  A second
// signal (a BBS sends SIGHUP, then SIGTERM) changes nothing.
void on_stop(int) {
  link_hangup();
}

void on_fatal(int sig, siginfo_t* info, void*) {
  terminal_restore();
  tty_restore_all();
  for (size_t i = 0; i < sizeof fatal_signals / sizeof fatal_signals[0]; ++i) {
    if (fatal_signals[i] == sig) sigaction(sig, &previous[i], nullptr);
  }
  // A fault repeats when the handler returns and then meets the earlier
  // handler (or the default); a sent signal is sent again.
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

int ticker_installed = 0;

void on_tick(int) {}

}  // namespace

void interrupt_ticker(int ms) {
  if (ms > 0 && !ticker_installed) {
    // Installed without restart, so that the call it interrupts returns
    // EINTR (a restarted one would sleep on).
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_tick;
    sa.sa_flags = 0;
    sigaction(SIGALRM, &sa, nullptr);
    ticker_installed = 1;
  }
  // It repeats: a tick that comes before the call has begun to block (a
  // loaded machine) is followed by the next, so the call keeps its bound.
  struct itimerval it {};
  it.it_value.tv_sec = ms / 1000;
  it.it_value.tv_usec = (ms % 1000) * 1000;
  it.it_interval = it.it_value;
  setitimer(ITIMER_REAL, &it, nullptr);
}

void signals_install() {
  link_wake_fd();  // made before a handler can need it
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &sa, nullptr);

  sa.sa_handler = on_stop;
  sa.sa_flags = 0;  // no restart: a blocked read or poll returns at once
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  terminal_resize_fd();  // made before the handler can need it
  sa.sa_handler = terminal_note_resize;
  sa.sa_flags = SA_RESTART;  // the wait's poll() still wakes for it
  sigaction(SIGWINCH, &sa, nullptr);

  if (fatal_installed) return;
  fatal_installed = 1;
  struct sigaction fa;
  std::memset(&fa, 0, sizeof fa);
  sigemptyset(&fa.sa_mask);
  fa.sa_sigaction = on_fatal;
  fa.sa_flags = SA_SIGINFO | SA_NODEFER;
  for (size_t i = 0; i < sizeof fatal_signals / sizeof fatal_signals[0]; ++i) {
    sigaction(fatal_signals[i], &fa, &previous[i]);
  }
}
