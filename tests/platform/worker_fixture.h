// A door for the helper tests: a child of the test that starts a helper,
// releases it or not, and then waits to be killed.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "platform/platform.h"

namespace worker_test {

// Starts the door; its helper runs body with the door's process id and
// then ends as done.  Returns the door's process id, with the helper's in
// *helper (-1 when it could not be learnt).  own_group: the door leads a
// process group of its own, as a BBS starts a node.
inline pid_t start_door_with_helper(bool release,
                                    const std::function<void(pid_t)>& body,
                                    int* helper, bool own_group = false) {
  *helper = -1;
  int fds[2];
  if (pipe(fds) != 0) return -1;
  std::fflush(nullptr);
  pid_t door = fork();
  if (door == 0) {
    pid_t me = getpid();
    if (own_group) setpgid(0, 0);
    int report = -1, handle = -1;
    int pid = worker_start(&report, &handle);
    if (pid == 0) {
      body(me);
      worker_end(0, nullptr);
    }
    if (release) worker_release(handle);
    ssize_t w = write(fds[1], &pid, sizeof pid);
    (void)w;
    for (;;) pause();
  }
  if (door > 0 && read(fds[0], helper, sizeof *helper) !=
                      static_cast<ssize_t>(sizeof *helper))
    *helper = -1;
  close(fds[0]);
  close(fds[1]);
  return door;
}

}  // namespace worker_test
