// What every fuzz target shares: a scratch directory of its own, the
// input written there as a file for the readers that take a path, and an
// end of the process turned into a return to the target, so that the
// fatal paths (the error log, the door's exit) are fuzzed as well.
#pragma once

#include <setjmp.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace fuzz {

inline jmp_buf exit_jump;
inline int exit_armed = 0;
inline int last_exit_code = -1;

inline void exit_hook(int code) {
  last_exit_code = code;
  if (exit_armed) longjmp(exit_jump, 1);
}

// Once per process: into a fresh scratch directory, the exit hook in
// place, the clock fixed.
inline void setup_once() {
  static int done = 0;
  if (done) return;
  done = 1;
  // HOLDDRAW_FUZZ_DIR names a parent directory (fuzz/run-all gives one it
  // removes afterwards); otherwise in memory where there is such a file
  // system, since the saves flush to disk.
  std::string parent = "/dev/shm";
  if (const char* given = getenv("HOLDDRAW_FUZZ_DIR")) parent = given;
  std::string shm = parent + "/holddraw-fuzz-XXXXXX";
  char tmp[] = "/tmp/holddraw-fuzz-XXXXXX";
  char* dir = mkdtemp(shm.data());
  if (dir == nullptr) dir = mkdtemp(tmp);
  if (dir == nullptr || chdir(dir) != 0) abort();
  platform_set_exit_hook(exit_hook);
  clock_use_fake(1773144000);  // a March noon
}

// Writes the input as the file name in the scratch directory.
inline void write_input(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (f == nullptr) abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) abort();
  std::fclose(f);
}

// Empties the error log the fatal paths append to, so it never grows.
inline void clear_log() {
  std::remove("HOLDDRAW.LOG");
}

}  // namespace fuzz

// Runs body; a call of platform_exit inside it comes back here.
#define FUZZ_GUARDED(body)              \
  do {                                  \
    fuzz::last_exit_code = -1;          \
    if (setjmp(fuzz::exit_jump) == 0) { \
      fuzz::exit_armed = 1;             \
      body;                             \
    }                                   \
    fuzz::exit_armed = 0;               \
  } while (0)
