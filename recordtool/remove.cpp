// Taking a player out of the game record: every place of both monthly
// tables (tables.cpp closes the gaps as the tables' ordering does), the
// all-time records and the last royal flush that the name holds.  The
// profit totals stay: that time has changed hands already.  Loading,
// locking and saving around it are the caller's (cli.cpp).
#include <cstddef>
#include <cstring>

#include "app/app.h"
#include "app/screens.h"
#include "bbs/bbs.h"
#include "platform/platform.h"
#include "records/records.h"
#include "recordtool/recordtool.h"

namespace {

// A UTF-8 name in CP437, or 1 when it is not UTF-8 or has a character
// the PC character set lacks.
int utf8_to_cp437(const char* name, char* out, size_t out_len) {
  Utf8Decoder d;
  utf8_reset(&d);
  size_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
       *p; ++p) {
    if (*p < 0x80 && d.needed == 0) {
      if (n + 1 >= out_len) break;
      out[n++] = static_cast<char>(*p);
      continue;
    }
    int code = utf8_decode(&d, *p);
    if (code < 0 && d.needed == 0) return 1;
    if (code < 0) continue;
    if (n + 1 >= out_len) break;
    out[n++] = static_cast<char>(code);
  }
  if (d.needed != 0) return 1;
  out[n] = 0;
  return 0;
}

void print_place(FILE* out, int best, int place) {
  ScoreRow row;
  if (score_row(best, place, &row) != 0) return;
  char name[4 * SCORE_NAME_SIZE];
  char date[4 * SCORE_DATE_SIZE];
  field_utf8(row.name, sizeof row.name, name, sizeof name);
  field_utf8(row.date, sizeof row.date, date, sizeof date);
  std::fprintf(out,
               "Removed place %d of the %s table: %s, %ld minutes, %s, %s\n",
               place + 1, best ? "best" : "worst", name,
               static_cast<long>(row.profit), date, game_name(row.game));
}

// Takes the names' places out of one table.
int remove_places(int best, const char* const names[2], FILE* out) {
  int removed = 0;
  for (int place = 0; place < SCORE_RANKED; place++) {
    const char* field =
        best ? game_data.top_name[place] : game_data.worst_name[place];
    if (field_is_name(field, names[0]) || field_is_name(field, names[1]))
      print_place(out, best, place);
  }
  for (int i = 0; i < 2; i++) removed += remove_table_name(best, names[i]);
  return removed;
}

// An all-time record or the royal flush held by one of the names: printed
// and emptied whole (its fields lie together in game_data from offset at
// to end), as a new record has it: profit 0, so the next session beyond 0
// takes it.  1 when it was held.
int remove_record(const char* title, size_t at, size_t end, const char* date,
                  int has_profit, int32_t profit, int month, int year, int game,
                  const char* const names[2], FILE* out) {
  char* bytes = reinterpret_cast<char*>(&game_data);
  const char* name = bytes + at;
  if (!field_is_name(name, names[0]) && !field_is_name(name, names[1]))
    return 0;
  char shown_name[4 * SCORE_NAME_SIZE];
  char shown_date[4 * SCORE_DATE_SIZE];
  field_utf8(name, SCORE_NAME_SIZE, shown_name, sizeof shown_name);
  field_utf8(date, SCORE_DATE_SIZE, shown_date, sizeof shown_date);
  std::fprintf(out, "Removed the %s: %s, ", title, shown_name);
  if (has_profit) std::fprintf(out, "%ld minutes, ", static_cast<long>(profit));
  std::fprintf(out, "%s %s %d, %s\n", shown_date, month_name(month),
               1900 + year, game_name(game));
  std::memset(bytes + at, 0, end - at);
  return 1;
}

}  // namespace

int remove_player(const char* name, int fake, FILE* out) {
  char given[SCORE_NAME_SIZE];
  entry_name_for(name, fake, given, sizeof given);
  char cp437[SCORE_NAME_SIZE];
  char converted[SCORE_NAME_SIZE] = "";
  if (utf8_to_cp437(name, cp437, sizeof cp437) == 0)
    entry_name_for(cp437, fake, converted, sizeof converted);
  const char* const names[2] = {given, converted};

  const GameData& d = game_data;
  int removed = remove_places(1, names, out);
  removed += remove_places(0, names, out);
  removed +=
      remove_record("all-time best", offsetof(GameData, best_ever_name),
                    offsetof(GameData, worst_ever_name), d.best_ever_date, 1,
                    d.best_ever_profit, d.best_ever_month, d.best_ever_year,
                    d.best_ever_game, names, out);
  removed += remove_record(
      "all-time worst", offsetof(GameData, worst_ever_name),
      offsetof(GameData, royal_name), d.worst_ever_date, 1, d.worst_ever_profit,
      d.worst_ever_month, d.worst_ever_year, d.worst_ever_game, names, out);
  removed +=
      remove_record("last royal flush", offsetof(GameData, royal_name),
                    offsetof(GameData, hand_count), d.royal_date, 0, 0,
                    d.royal_month, d.royal_year, d.royal_game, names, out);
  return removed;
}
