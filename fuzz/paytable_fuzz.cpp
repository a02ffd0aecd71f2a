// Fuzz target: the pay-table file parser and the door's checks of a row.
// The input is the file's bytes.  A parsed file holds multipliers of 0 to
// 32767 on lines of the input; a refusal names a line of the input (or
// none) and a reason; a row the checks pass for a game pays nothing for a
// category that game never makes.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "poker/poker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  int lines = 1;
  for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
  PayFile file;
  PayFileError err;
  if (parse_pay_file(text, size, &file, &err)) {
    if (err.line < 1 || err.line > lines) abort();
    if (strnlen(err.reason, sizeof err.reason) == 0 ||
        strnlen(err.reason, sizeof err.reason) == sizeof err.reason)
      abort();
    return 0;
  }
  if (file.game_type < -1 || file.game_type >= GAME_TYPES) abort();
  for (int c = 0; c < HAND_RANKS; ++c) {
    if (file.pays[c] < 0 || file.pays[c] > PAY_MULTIPLIER_MAX) abort();
    if (file.lines[c] < 0 || file.lines[c] > lines) abort();
    if (file.pays[c] != 0 && file.lines[c] == 0) abort();
  }
  for (uint16_t g = 0; g < GAME_TYPES; ++g) {
    int max_bet = size > 0 ? 1 + data[0] % 100 : 10;
    if (check_pay_file(&file, g, max_bet, &err)) {
      if (err.line < 0 || err.line > lines || err.reason[0] == '\0') abort();
      continue;
    }
    if (file.game_type >= 0 && file.game_type != g) abort();
    for (int c = 0; c < HAND_RANKS; ++c)
      if (file.pays[c] != 0 && (!pay_rank_made(g, c) || c == HAND_NOTHING))
        abort();
  }
  return 0;
}
