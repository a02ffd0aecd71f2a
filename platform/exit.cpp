// The end of the process: the queued output leaves, files put in place
// reach the disk, the sysop's screen is drawn a last time, every terminal gets
// its settings back, a test hook may watch, a host reading the caller's
// terminal late gets time for the last bytes, and the process ends.
// Why it ends is the door's business.
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace {

void (*exit_hook)(int code) = nullptr;

}  // namespace

void platform_exit(int code) {
  link_flush();
  durable_flush_pending();
  console_present();
  terminal_restore();
  tty_restore_all();
  if (exit_hook != nullptr) exit_hook(code);
  std::fflush(stdout);
  std::fflush(stderr);
  link_linger();
  std::exit(code);
}

void platform_set_exit_hook(void (*hook)(int code)) {
  exit_hook = hook;
}
