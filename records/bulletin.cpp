// The score bulletins for the BBS: a plain-text and an ANSI file with the
// first five places of the month's best and worst tables, written in DOS
// text mode, and an optional web page for the BBS's site (the BBS's name,
// both tables, the all-time records, the last royal flush and the month's
// total, readable from a phone to a desktop), each put in place by rename
// (bulletin_write_files, which the league's bulletins use too).  The tables
// themselves are tables.cpp's, the page's parts page.cpp's; the file names
// come from the configuration.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/screens.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"
#include "records/records.h"

namespace {

// The score tables' columns on the page.
const PageColumn SCORE_COLUMNS[] = {
    {"Position", 1, nullptr, "c1"}, {"Name", 0, "name", nullptr},
    {"Winnings", 1, nullptr, "c3"}, {"Date", 0, nullptr, "c4"},
    {"Game", 0, nullptr, "c5"},
};
constexpr int SCORE_COLUMN_COUNT =
    static_cast<int>(sizeof SCORE_COLUMNS / sizeof SCORE_COLUMNS[0]);

// The BBS's name on the page: BBS_NAME, else the drop file's (the records
// tool has none), else nothing.
const char* page_bbs_name() {
  return settings.bbs_name[0] ? settings.bbs_name : user_info.bbs_name;
}

void html_row(FILE* f, int place, const ScoreRow& row) {
  char number[16];
  char profit[16];
  std::snprintf(number, sizeof number, "%d", place);
  std::snprintf(profit, sizeof profit, "%ld", static_cast<long>(row.profit));
  const PageCell cells[] = {{number, 0},
                            {row.name, 0},
                            {profit, 0},
                            {row.date, 0},
                            {game_name(row.game), 0}};
  page_row(f, SCORE_COLUMNS, SCORE_COLUMN_COUNT, row.profit, cells);
}

void write_rows(FILE* f, int style, int best) {
  // Every filled place of the five: a damaged or hand-edited table may
  // leave a gap, and the places after it still count.
  ScoreRow row;
  for (int s = 0; s < SCORE_SHOWN; s++) {
    if (score_row(best, s, &row) != 0) continue;
    if (style == BULLETIN_WEB_PAGE) {
      html_row(f, s + 1, row);
      continue;
    }
    if (style == BULLETIN_ANSI_TEXT)
      std::fprintf(f, "\x1b[%dm", profit_color(row.profit));
    std::fprintf(f, "         %2d      %-20s  %5ld     %s  %s\n\r", s + 1,
                 row.name, static_cast<long>(row.profit), row.date,
                 game_name(row.game));
  }
}

// One monthly table: its heading and its filled places, or a line saying
// there are none.
void html_table(FILE* f, const char* heading, const char* month, int year,
                int best) {
  char text[120];
  std::snprintf(text, sizeof text, "%s%s %d", heading, month, year);
  page_section(f, text);
  ScoreRow row;
  int filled = 0;
  for (int s = 0; s < SCORE_SHOWN; s++) filled += score_row(best, s, &row) == 0;
  if (filled == 0) {
    page_nothing(f, "No sessions yet.");
  } else {
    page_table_begin(f, SCORE_COLUMNS, SCORE_COLUMN_COUNT);
    write_rows(f, BULLETIN_WEB_PAGE, best);
    page_table_end(f);
  }
  page_section_end(f);
}

// An all-time record or the royal flush (no profit): the door's title
// for it, then the player, the minutes, the date and the game, or "None
// yet." when nobody holds it.
void html_record(FILE* f, const char* title, const char* name_field,
                 int has_profit, int32_t profit, const char* date_field,
                 int month, int year, int game) {
  page_term(f, title);
  if (name_field[0] == 0) {
    page_none_yet(f);
    return;
  }
  char name[SCORE_NAME_SIZE];
  char date[SCORE_DATE_SIZE];
  copy_field_text(name_field, SCORE_NAME_SIZE, name, sizeof name);
  copy_field_text(date_field, SCORE_DATE_SIZE, date, sizeof date);
  // A comma follows the name here: blanks after it would stand before it.
  for (size_t n = std::strlen(name); n > 0 && name[n - 1] == ' '; --n)
    name[n - 1] = 0;
  page_detail_begin(f, has_profit ? page_profit_class(profit) : "gain");
  page_text(f, name);
  if (has_profit) std::fprintf(f, ", %ld minutes", static_cast<long>(profit));
  std::fputs(", ", f);
  page_text(f, date);
  std::fputs(" ", f);
  page_text(f, month_name(month));
  std::fprintf(f, " %d, ", 1900 + year);
  page_text(f, game_name(game));
  page_detail_end(f);
}

void html_records(FILE* f, const char* month, int year) {
  const GameData& d = game_data;
  page_list_begin(f, "Records");
  html_record(f, "Top Player of All Time", d.best_ever_name, 1,
              d.best_ever_profit, d.best_ever_date, d.best_ever_month,
              d.best_ever_year, d.best_ever_game);
  html_record(f, "Worst Player of All Time", d.worst_ever_name, 1,
              d.worst_ever_profit, d.worst_ever_date, d.worst_ever_month,
              d.worst_ever_year, d.worst_ever_game);
  html_record(f, "Last Player to Achieve a Royal Flush", d.royal_name, 0, 0,
              d.royal_date, d.royal_month, d.royal_year, d.royal_game);
  char title[80];
  std::snprintf(title, sizeof title, "Callers' profit in %s %d", month, year);
  page_term(f, title);
  page_detail_begin(f, page_profit_class(d.month_profit));
  std::fprintf(f, "%ld minutes", static_cast<long>(d.month_profit));
  page_detail_end(f);
  page_list_end(f);
}

void write_html(FILE* f) {
  const char* month = month_name(game_data.table_month);
  int year = table_year(game_data);
  page_begin(f, "scores", page_bbs_name());
  html_table(f, "Top 5 Scores for the month of ", month, year, 1);
  html_table(f, "Worst 5 Scores for the month of ", month, year, 0);
  html_records(f, month, year);
  page_end(f);
}

void write_content(FILE* f, int style, const void*) {
  if (style == BULLETIN_WEB_PAGE) {
    write_html(f);
    return;
  }
  int ansi = style == BULLETIN_ANSI_TEXT;
  const char* month = month_name(game_data.table_month);
  bulletin_text_begin(f, ansi);
  std::fprintf(f, "\n\r                           %s V%s\n\r", id_product,
               id_version);
  if (ansi) std::fputs("\x1b[34m", f);
  std::fprintf(f, "              %s %s, %s\n\r", id_credit1, id_credit2,
               id_maker);
  if (ansi) std::fputs("\x1b[37m", f);
  std::fputs("      Position   Name                  Winnings    Date\n\r\n\r",
             f);
  if (ansi) std::fputs("\x1b[33m", f);
  std::fprintf(f, "                   Top 5 Scores for the month of %s\n\r",
               month);
  write_rows(f, style, 1);
  if (ansi) std::fputs("\x1b[33m", f);
  std::fprintf(
      f, "\n\r                  Worst 5 Scores for the month of %s\n\r", month);
  write_rows(f, style, 0);
  bulletin_text_end(f, ansi);
}

// The bulletins in the order they are written: the web page only when
// its path is set.
int bulletins(BulletinFile out[3]) {
  out[0] = {BULLETIN_ASCII, BULLETIN_PLAIN_TEXT, settings.ascii_score_path};
  out[1] = {BULLETIN_ANSI, BULLETIN_ANSI_TEXT, settings.ansi_score_path};
  out[2] = {BULLETIN_HTML, BULLETIN_WEB_PAGE, settings.html_score_path};
  return settings.html_score_path[0] != 0 ? 3 : 2;
}

// Why each bulletin of the last write_bulletins could not be written, by
// its place in that order.
char failure_reason[3][BULLETIN_REASON_SIZE];

}  // namespace

void bulletin_text_begin(FILE* f, int ansi) {
  std::fputs(ansi ? "\x1b[0;40m\x1b[H\x1b[J\n\r\x1b[1;33m" : "\f\n\r", f);
}

void bulletin_text_end(FILE* f, int ansi) {
  if (ansi) std::fputs("\x1b[31m\x1b[0;37m", f);
}

int bulletin_write_files(const BulletinFile* files, int n,
                         void (*write)(FILE*, int, const void*),
                         const void* context,
                         char (*reasons)[BULLETIN_REASON_SIZE]) {
  int failed = 0;
  for (int i = 0; i < n; i++) {
    const BulletinFile& b = files[i];
    reasons[i][0] = 0;
    int bad = b.path[0] == 0;
    if (bad) {
      std::snprintf(reasons[i], BULLETIN_REASON_SIZE, "no path is set");
    } else {
      // A page is for web browsers: UTF-8 with plain line ends.
      Replacement r;
      bad = replacement_open(b.path, b.style == BULLETIN_WEB_PAGE ? "wb" : "wt",
                             &r, FILE_READERS);
      if (!bad) {
        write(r.stream, b.style, context);
        bad = replacement_commit(&r, 0, FLUSH_DERIVED);
      }
      if (bad)
        std::snprintf(reasons[i], BULLETIN_REASON_SIZE, "%s",
                      share_failure_reason());
    }
    if (bad) failed |= b.bit;
  }
  return failed;
}

int write_bulletins() {
  BulletinFile all[3];
  int n = bulletins(all);
  // Under the update lock (nested when the caller already holds it), so
  // the bulletins on disk follow the records in the order they were
  // saved.  Without it, skip rather than put an older table over a newer.
  if (game_data_lock() != 0) {
    int failed = 0;
    for (int i = 0; i < n; i++) {
      std::snprintf(failure_reason[i], sizeof failure_reason[i],
                    "the update lock could not be taken");
      failed |= all[i].bit;
    }
    return failed;
  }
  int failed =
      bulletin_write_files(all, n, write_content, nullptr, failure_reason);
  game_data_unlock();
  return failed;
}

const char* bulletin_failure_reason(int bit) {
  BulletinFile all[3];
  int n = bulletins(all);
  for (int i = 0; i < n; i++) {
    if (all[i].bit == bit) return failure_reason[i];
  }
  return "";
}

void note_bulletin_failures(int failed) {
  BulletinFile all[3];
  int n = bulletins(all);
  for (int i = 0; i < n; i++) {
    if (failed & all[i].bit)
      log_note(settings.log_path, "Can't Write score bulletin %s. (%s)",
               all[i].path, failure_reason[i]);
  }
}
