// The record as one JSON document for web pages and scripts, in the stable
// shape the manual page documents: texts in UTF-8, profits as numbers,
// dates as the stored texts with month (1 to 12) and four-digit year, game
// types by name and number.  Reading the record is the caller's.
#include "app/screens.h"
#include "records/records.h"
#include "recordtool/recordtool.h"

namespace {

// A JSON string: quotes, backslashes and control characters escaped.
void put_string(FILE* out, const char* utf8) {
  std::fputc('"', out);
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
       *p; ++p) {
    if (*p == '"' || *p == '\\')
      std::fprintf(out, "\\%c", *p);
    else if (*p < 0x20)
      std::fprintf(out, "\\u%04x", *p);
    else
      std::fputc(*p, out);
  }
  std::fputc('"', out);
}

void put_field(FILE* out, const char* key, const char* field, size_t size) {
  char text[4 * SCORE_NAME_SIZE];
  field_utf8(field, size, text, sizeof text);
  std::fprintf(out, "\"%s\": ", key);
  put_string(out, text);
}

void put_game(FILE* out, int game) {
  std::fputs("\"game\": ", out);
  put_string(out, game_name(game));
  std::fprintf(out, ", \"game_type\": %d", game);
}

void put_table(FILE* out, const char* key, int best, int month, int year) {
  std::fprintf(out, "  \"%s\": [", key);
  const char* sep = "\n";
  ScoreRow row;
  for (int s = 0; s < SCORE_RANKED; s++) {
    if (score_row(best, s, &row) != 0) continue;
    std::fprintf(out, "%s    {\"place\": %d, ", sep, s + 1);
    put_field(out, "name", row.name, sizeof row.name);
    std::fprintf(out, ", \"profit\": %ld, ", static_cast<long>(row.profit));
    put_field(out, "date", row.date, sizeof row.date);
    std::fprintf(out, ", \"month\": %d, \"year\": %d, ", month + 1, year);
    put_game(out, row.game);
    std::fputc('}', out);
    sep = ",\n";
  }
  std::fputs(sep[0] == ',' ? "\n  ],\n" : "],\n", out);
}

// An all-time record or the royal flush (which has no profit), or
// null when nobody holds it.
void put_record(FILE* out, const char* key, const char* name, int has_profit,
                int32_t profit, const char* date, int month, int year, int game,
                const char* end) {
  std::fprintf(out, "  \"%s\": ", key);
  if (name[0] == 0) {
    std::fprintf(out, "null%s", end);
    return;
  }
  std::fputc('{', out);
  put_field(out, "name", name, SCORE_NAME_SIZE);
  if (has_profit)
    std::fprintf(out, ", \"profit\": %ld", static_cast<long>(profit));
  std::fputs(", ", out);
  put_field(out, "date", date, SCORE_DATE_SIZE);
  std::fprintf(out, ", \"month\": %d, \"year\": %d, ", month + 1, 1900 + year);
  put_game(out, game);
  std::fprintf(out, "}%s", end);
}

}  // namespace

void print_json(FILE* out) {
  const GameData& d = game_data;
  int year = table_year(d);
  std::fputs("{\n  \"format\": 1,\n", out);
  std::fprintf(out, "  \"version\": %d,\n", d.version);
  std::fprintf(out, "  \"month\": %d,\n  \"month_name\": ", d.table_month + 1);
  put_string(out, month_name(d.table_month));
  std::fprintf(out, ",\n  \"year\": %d,\n", year);
  std::fprintf(out, "  \"started\": %ld,\n", static_cast<long>(d.stamp_time));
  std::fprintf(out, "  \"month_profit\": %ld,\n",
               static_cast<long>(d.month_profit));
  std::fprintf(out, "  \"total_profit\": %ld,\n",
               static_cast<long>(d.total_profit));
  put_table(out, "best", 1, d.table_month, year);
  put_table(out, "worst", 0, d.table_month, year);
  put_record(out, "best_ever", d.best_ever_name, 1, d.best_ever_profit,
             d.best_ever_date, d.best_ever_month, d.best_ever_year,
             d.best_ever_game, ",\n");
  put_record(out, "worst_ever", d.worst_ever_name, 1, d.worst_ever_profit,
             d.worst_ever_date, d.worst_ever_month, d.worst_ever_year,
             d.worst_ever_game, ",\n");
  put_record(out, "royal_flush", d.royal_name, 0, 0, d.royal_date,
             d.royal_month, d.royal_year, d.royal_game, "\n");
  std::fputs("}\n", out);
}
