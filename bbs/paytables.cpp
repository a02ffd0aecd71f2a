// The pay-table files the configuration names: each read through the
// shared opening, parsed and checked by the poker code (poker/poker.h) and
// made the house's row for its game.  Which keys name them, and when a
// refusal ends the run, is the configuration's (config.cpp).
#include <cerrno>
#include <cstring>

#include "bbs/bbs.h"
#include "platform/platform.h"
#include "poker/poker.h"

static_assert(PAY_TABLE_GAMES == GAME_TYPES);

int read_pay_file(const char* path, PayFile* out, PayFileError* err) {
  *err = PayFileError{};
  FILE* f = shared_fopen(OPEN_READ, path, path, 0);
  if (f == nullptr) {
    std::snprintf(err->reason, sizeof err->reason, "cannot be opened (%s)",
                  share_failure_reason());
    return 1;
  }
  // A pay table is a few hundred bytes; anything past the limit is no
  // pay table.
  static char text[PAY_FILE_MAX + 1];
  size_t got = std::fread(text, 1, sizeof text, f);
  int failed = std::ferror(f);
  int error = errno;
  std::fclose(f);
  if (failed) {
    std::snprintf(err->reason, sizeof err->reason, "cannot be read (%s)",
                  std::strerror(error));
    return 1;
  }
  if (got > PAY_FILE_MAX) {
    std::snprintf(err->reason, sizeof err->reason,
                  "is longer than %d bytes: no pay table", PAY_FILE_MAX);
    return 1;
  }
  return parse_pay_file(text, got, out, err);
}

int load_pay_table(uint16_t game_type, const char* path, int max_bet,
                   PayFileError* err) {
  PayFile file;
  if (read_pay_file(path, &file, err) ||
      check_pay_file(&file, game_type, max_bet, err))
    return 1;
  set_house_pays(game_type, file.pays);
  return 0;
}
