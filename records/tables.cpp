// Entering a finished session into the monthly best and worst tables, the
// all-time records and the profit totals, and the date texts of entries.
// Loading and saving the record around it is the caller's (update.cpp).
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"
#include "records/records.h"

namespace {

// One table slot: the four parallel fields, whole (bytes after a text's
// terminator included, so moving a slot moves it unchanged).
struct Entry {
  char name[SCORE_NAME_SIZE];
  int32_t profit;
  char date[SCORE_DATE_SIZE];
  uint8_t game;
};

Entry read_slot(int best, int i) {
  Entry e;
  if (best) {
    std::memcpy(e.name, game_data.top_name[i], sizeof e.name);
    e.profit = game_data.top_profit[i];
    std::memcpy(e.date, game_data.top_date[i], sizeof e.date);
    e.game = game_data.top_game[i];
  } else {
    std::memcpy(e.name, game_data.worst_name[i], sizeof e.name);
    e.profit = game_data.worst_profit[i];
    std::memcpy(e.date, game_data.worst_date[i], sizeof e.date);
    e.game = game_data.worst_game[i];
  }
  return e;
}

void write_slot(int best, int i, const Entry& e) {
  if (best) {
    std::memcpy(game_data.top_name[i], e.name, sizeof e.name);
    game_data.top_profit[i] = e.profit;
    std::memcpy(game_data.top_date[i], e.date, sizeof e.date);
    game_data.top_game[i] = e.game;
  } else {
    std::memcpy(game_data.worst_name[i], e.name, sizeof e.name);
    game_data.worst_profit[i] = e.profit;
    std::memcpy(game_data.worst_date[i], e.date, sizeof e.date);
    game_data.worst_game[i] = e.game;
  }
}

// Walks up from the last ranked slot, moving each slot that the new entry
// beats one place down, and stores the entry below the first one it does
// not beat.  An equal profit does not beat: ties go to the older entry.
// Whatever is pushed out of slot 9 lands in the spill slot 10.
void enter_table(int best, const Entry& entry) {
  for (int i = SCORE_RANKED - 1; i >= 0; i--) {
    Entry slot = read_slot(best, i);
    int stays = slot.name[0] != 0 && (best ? slot.profit >= entry.profit
                                           : slot.profit <= entry.profit);
    if (stays) {
      write_slot(best, i + 1, entry);
      return;
    }
    write_slot(best, i + 1, slot);
  }
  write_slot(best, 0, entry);
}

// Copies a NUL-terminated text into a fixed field, cut to fit, the rest of
// the field zeroed.
void set_text(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::memcpy(field, text, strnlen(text, size - 1));
}

}  // namespace

const char* day_suffix(int day) {
  switch (day) {
    case 1:
    case 21:
    case 31:
      return "st";
    case 2:
    case 22:
      return "nd";
    case 3:
    case 23:
      return "rd";
    default:
      return "th";
  }
}

void session_date(const struct tm* when, char* out, size_t out_len) {
  std::snprintf(out, out_len, "%2d:%2.2d, %2d%s", when->tm_hour, when->tm_min,
                when->tm_mday, day_suffix(when->tm_mday));
}

void entry_name_for(const char* name, int fake, char* out, size_t out_len) {
  if (out_len == 0) return;
  size_t n = 0;
  if (fake && out_len > 2) {
    out[n++] = 'F';
    out[n++] = '-';
  }
  size_t name_len = strnlen(name, sizeof user_info.user_name);
  if (name_len > out_len - 1 - n) name_len = out_len - 1 - n;
  std::memcpy(out + n, name, name_len);
  out[n + name_len] = 0;
}

void entry_name(char* out, size_t out_len) {
  entry_name_for(user_info.user_name, play_state.fake_mode, out, out_len);
}

void copy_field_text(const char* field, size_t size, char* out,
                     size_t out_len) {
  size_t n = 0;
  while (n < size && field[n] != 0 && n + 1 < out_len) {
    unsigned char c = static_cast<unsigned char>(field[n]);
    out[n] = c < 32 || c == 127 ? ' ' : static_cast<char>(c);
    n++;
  }
  if (out_len > 0) out[n] = 0;
}

void record_session() {
  struct tm now;
  clock_local(clock_now(), &now);
  int32_t profit = play_state.session_profit;
  uint8_t game = static_cast<uint8_t>(play_state.game_type);

  Entry entry;
  char name[SCORE_NAME_SIZE];
  entry_name(name, sizeof name);
  set_text(entry.name, sizeof entry.name, name);
  entry.profit = profit;
  char date[SCORE_DATE_SIZE];
  session_date(&now, date, sizeof date);
  set_text(entry.date, sizeof entry.date, date);
  entry.game = game;

  enter_table(1, entry);
  enter_table(0, entry);

  if (!play_state.fake_mode) {
    int16_t month = static_cast<int16_t>(now.tm_mon);
    int16_t year = static_cast<int16_t>(now.tm_year);
    if (profit > game_data.best_ever_profit) {
      set_text(game_data.best_ever_name, SCORE_NAME_SIZE, user_info.user_name);
      game_data.best_ever_profit = profit;
      set_text(game_data.best_ever_date, SCORE_DATE_SIZE, date);
      game_data.best_ever_month = month;
      game_data.best_ever_year = year;
      game_data.best_ever_game = game;
    }
    if (profit < game_data.worst_ever_profit) {
      set_text(game_data.worst_ever_name, SCORE_NAME_SIZE, user_info.user_name);
      game_data.worst_ever_profit = profit;
      set_text(game_data.worst_ever_date, SCORE_DATE_SIZE, date);
      game_data.worst_ever_month = month;
      game_data.worst_ever_year = year;
      game_data.worst_ever_game = game;
    }
  }
  game_data.total_profit = add_clamped(game_data.total_profit, profit);
  game_data.month_profit = add_clamped(game_data.month_profit, profit);
}

int caller_names_match(const char* a, const char* b) {
  size_t na = std::strlen(a);
  size_t nb = std::strlen(b);
  while (na > 0 && a[na - 1] == ' ') --na;
  while (nb > 0 && b[nb - 1] == ' ') --nb;
  if (na != nb) return 0;
  for (size_t i = 0; i < na; ++i) {
    char ca = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
    char cb = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
    if (ca != cb) return 0;
  }
  return 1;
}

int field_is_name(const char* field, const char* name) {
  return name[0] != 0 && std::strncmp(field, name, SCORE_NAME_SIZE) == 0;
}

int remove_table_name(int best, const char* name) {
  const Entry empty = {};
  if (field_is_name(read_slot(best, SCORE_SLOTS - 1).name, name))
    write_slot(best, SCORE_SLOTS - 1, empty);
  int held = 0;
  for (int i = 0; i < SCORE_RANKED; i++)
    held += field_is_name(read_slot(best, i).name, name);
  if (held == 0) return 0;  // the table stays as it is, gaps and all
  int kept = 0;
  int removed = 0;
  for (int i = 0; i < SCORE_RANKED; i++) {
    Entry slot = read_slot(best, i);
    if (slot.name[0] == 0) continue;  // a gap closes as well
    if (field_is_name(slot.name, name)) {
      removed++;
      continue;
    }
    if (kept != i) write_slot(best, kept, slot);
    kept++;
  }
  for (int i = kept; i < SCORE_RANKED; i++) write_slot(best, i, empty);
  return removed;
}

int score_row(int best, int place, ScoreRow* row) {
  const char* name =
      best ? game_data.top_name[place] : game_data.worst_name[place];
  if (name[0] == 0) return 1;
  copy_field_text(name, SCORE_NAME_SIZE, row->name, sizeof row->name);
  copy_field_text(
      best ? game_data.top_date[place] : game_data.worst_date[place],
      SCORE_DATE_SIZE, row->date, sizeof row->date);
  row->profit =
      best ? game_data.top_profit[place] : game_data.worst_profit[place];
  row->game = best ? game_data.top_game[place] : game_data.worst_game[place];
  return 0;
}
