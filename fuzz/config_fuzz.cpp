// Fuzz target: the configuration reader.  The input is the configuration
// file; every key is applied as at start-up, and a refusal (the error log
// and exit code 5) comes back here instead of ending the process.  What
// the reader accepts must leave every setting a terminated text.
#include <cstring>

#include "bbs/bbs.h"
#include "door/door.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setup_once();
  fuzz::write_input("HOLDDRAW.CFG", data, size);
  door_reset();
  settings_reset();
  std::snprintf(settings.config_path, sizeof settings.config_path, "%s",
                "HOLDDRAW.CFG");
  FUZZ_GUARDED(read_configuration());
  if (fuzz::last_exit_code == -1) {
    const char* paths[] = {settings.dorinfo_path,    settings.exitinfo_path,
                           settings.door_path,       settings.bank_path,
                           settings.ansi_score_path, settings.ascii_score_path};
    for (const char* p : paths)
      if (strnlen(p, SETTINGS_PATH_LEN) == SETTINGS_PATH_LEN) abort();
    size_t n = std::strlen(settings.door_path);
    if (n == 0 || settings.door_path[n - 1] != '/') abort();
  } else if (fuzz::last_exit_code != 5) {
    abort();
  }
  fuzz::clear_log();
  return 0;
}
