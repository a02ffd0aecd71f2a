// The record as plain text for the sysop: every ranked place of the month's
// best and worst tables, the all-time records, the last royal flush and the
// profit totals, dates with four-digit years.  Reading the record is the
// caller's; this only prints game_data.
#include "app/screens.h"
#include "records/records.h"
#include "recordtool/recordtool.h"

namespace {

const int NAME_COLUMNS = 24;

void print_table(FILE* out, const char* title, int best, const char* month,
                 int year) {
  std::fprintf(out, "\n%s of %s %d\n", title, month, year);
  std::fprintf(out, "  Place  %-*s  Winnings  Date          Game\n",
               NAME_COLUMNS, "Name");
  int rows = 0;
  ScoreRow row;
  for (int s = 0; s < SCORE_RANKED; s++) {
    if (score_row(best, s, &row) != 0) continue;
    char name[4 * SCORE_NAME_SIZE];
    char date[4 * SCORE_DATE_SIZE];
    size_t chars = field_utf8(row.name, sizeof row.name, name, sizeof name);
    field_utf8(row.date, sizeof row.date, date, sizeof date);
    int pad = chars < NAME_COLUMNS ? NAME_COLUMNS - static_cast<int>(chars) : 0;
    std::fprintf(out, "  %5d  %s%*s  %8ld  %-12s  %s\n", s + 1, name, pad, "",
                 static_cast<long>(row.profit), date, game_name(row.game));
    rows++;
  }
  if (rows == 0) std::fputs("  (no places)\n", out);
}

// One all-time record or the royal flush: name, profit (when it has one),
// the date with its month and year, the game.
void print_record(FILE* out, const char* title, const char* name_field,
                  int has_profit, int32_t profit, const char* date_field,
                  int month, int year, int game) {
  std::fprintf(out, "%-18s", title);
  if (name_field[0] == 0) {
    std::fputs("none\n", out);
    return;
  }
  char name[4 * SCORE_NAME_SIZE];
  char date[4 * SCORE_DATE_SIZE];
  field_utf8(name_field, SCORE_NAME_SIZE, name, sizeof name);
  field_utf8(date_field, SCORE_DATE_SIZE, date, sizeof date);
  std::fprintf(out, "%s, ", name);
  if (has_profit) std::fprintf(out, "%ld minutes, ", static_cast<long>(profit));
  std::fprintf(out, "%s %s %d, %s\n", date, month_name(month), 1900 + year,
               game_name(game));
}

}  // namespace

void print_records(FILE* out, const char* data_path) {
  const GameData& d = game_data;
  const char* month = month_name(d.table_month);
  int year = table_year(d);
  std::fprintf(out, "Game record %s\n", data_path);
  print_table(out, "Best sessions", 1, month, year);
  print_table(out, "Worst sessions", 0, month, year);
  std::fputc('\n', out);
  print_record(out, "All-time best:", d.best_ever_name, 1, d.best_ever_profit,
               d.best_ever_date, d.best_ever_month, d.best_ever_year,
               d.best_ever_game);
  print_record(out, "All-time worst:", d.worst_ever_name, 1,
               d.worst_ever_profit, d.worst_ever_date, d.worst_ever_month,
               d.worst_ever_year, d.worst_ever_game);
  print_record(out, "Last royal flush:", d.royal_name, 0, 0, d.royal_date,
               d.royal_month, d.royal_year, d.royal_game);
  std::fprintf(out, "\nCallers' profit in %s %d: %ld minutes\n", month, year,
               static_cast<long>(d.month_profit));
  std::fprintf(out, "Callers' profit, all time: %ld minutes\n",
               static_cast<long>(d.total_profit));
}
