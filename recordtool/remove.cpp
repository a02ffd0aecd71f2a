// Taking a player out of the game record: every place of both monthly
// tables (tables.cpp closes the gaps as the tables' ordering does), the
// all-time records and the last royal flush that the name holds, the name
// matched as the door's other lookups match a caller (case and trailing
// blanks aside).  The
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

// The names stored in the record that the sysop's name stands for: every
// distinct name field (table places, the spill slots, the all-time records,
// the royal flush) equal to one of the given forms but for case and
// trailing blanks, kept byte for byte as stored.
struct StoredNames {
  enum { MAX = 2 * SCORE_SLOTS + 3 };
  char name[MAX][SCORE_NAME_SIZE + 1];
  int count;
};

// A name field as a C text (a field may fill its bytes without an end).
void field_text(const char* field, char out[SCORE_NAME_SIZE + 1]) {
  std::memcpy(out, field, SCORE_NAME_SIZE);
  out[SCORE_NAME_SIZE] = 0;
}

void take_if_matching(const char* field, const char* const given[2],
                      StoredNames* taken) {
  char text[SCORE_NAME_SIZE + 1];
  field_text(field, text);
  if (text[0] == 0) return;
  int matches = 0;
  for (int i = 0; i < 2; i++)
    matches |= given[i][0] != 0 && caller_names_match(text, given[i]);
  if (!matches) return;
  for (int i = 0; i < taken->count; i++)
    if (std::strcmp(taken->name[i], text) == 0) return;
  if (taken->count < StoredNames::MAX)
    std::memcpy(taken->name[taken->count++], text, sizeof text);
}

void find_stored_names(const char* const given[2], StoredNames* taken) {
  taken->count = 0;
  const GameData& d = game_data;
  for (int i = 0; i < SCORE_SLOTS; i++) {
    take_if_matching(d.top_name[i], given, taken);
    take_if_matching(d.worst_name[i], given, taken);
  }
  take_if_matching(d.best_ever_name, given, taken);
  take_if_matching(d.worst_ever_name, given, taken);
  take_if_matching(d.royal_name, given, taken);
}

int is_taken(const char* field, const StoredNames& taken) {
  for (int i = 0; i < taken.count; i++)
    if (field_is_name(field, taken.name[i])) return 1;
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

// Takes the stored names' places out of one table.
int remove_places(int best, const StoredNames& taken, FILE* out) {
  int removed = 0;
  for (int place = 0; place < SCORE_RANKED; place++) {
    const char* field =
        best ? game_data.top_name[place] : game_data.worst_name[place];
    if (is_taken(field, taken)) print_place(out, best, place);
  }
  for (int i = 0; i < taken.count; i++)
    removed += remove_table_name(best, taken.name[i]);
  return removed;
}

// An all-time record or the royal flush held by one of the stored names:
// printed and emptied whole (its fields lie together in game_data from
// offset at to end), as a new record has it: profit 0, so the next session
// beyond 0 takes it.  1 when it was held.
int remove_record(const char* title, size_t at, size_t end, const char* date,
                  int has_profit, int32_t profit, int month, int year, int game,
                  const StoredNames& taken, FILE* out) {
  char* bytes = reinterpret_cast<char*>(&game_data);
  const char* name = bytes + at;
  if (!is_taken(name, taken)) return 0;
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

  StoredNames taken;
  find_stored_names(names, &taken);
  // Which stored form was taken, quoted so that a trailing blank shows.
  for (int i = 0; i < taken.count; i++) {
    char shown[4 * SCORE_NAME_SIZE];
    field_utf8(taken.name[i], SCORE_NAME_SIZE, shown, sizeof shown);
    std::fprintf(out, "Stored name \"%s\" taken.\n", shown);
  }

  const GameData& d = game_data;
  int removed = remove_places(1, taken, out);
  removed += remove_places(0, taken, out);
  removed +=
      remove_record("all-time best", offsetof(GameData, best_ever_name),
                    offsetof(GameData, worst_ever_name), d.best_ever_date, 1,
                    d.best_ever_profit, d.best_ever_month, d.best_ever_year,
                    d.best_ever_game, taken, out);
  removed += remove_record(
      "all-time worst", offsetof(GameData, worst_ever_name),
      offsetof(GameData, royal_name), d.worst_ever_date, 1, d.worst_ever_profit,
      d.worst_ever_month, d.worst_ever_year, d.worst_ever_game, taken, out);
  removed +=
      remove_record("last royal flush", offsetof(GameData, royal_name),
                    offsetof(GameData, hand_count), d.royal_date, 0, 0,
                    d.royal_month, d.royal_year, d.royal_game, taken, out);
  return removed;
}
