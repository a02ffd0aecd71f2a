// The score bulletins for the BBS: a plain-text and an ANSI file with the
// first five places of the month's best and worst tables, written in DOS
// text mode and put in place by rename.  The tables themselves are
// tables.cpp's; the file names come from the configuration.
#include <cstdio>

#include "app/app.h"
#include "app/screens.h"
#include "bbs/bbs.h"
#include "platform/platform.h"
#include "records/records.h"

namespace {

const char TEMP_SUFFIX[] = ".tmp";

const char* profit_sgr(int32_t profit) {
  if (profit > 0) return "\x1b[32m";
  if (profit == 0) return "\x1b[33m";
  return "\x1b[31m";
}

void write_rows(FILE* f, int ansi, int best) {
  // Every filled place of the five: a damaged or hand-edited table may
  // leave a gap, and the places after it still count.
  ScoreRow row;
  for (int s = 0; s < SCORE_SHOWN; s++) {
    if (score_row(best, s, &row) != 0) continue;
    if (ansi) std::fputs(profit_sgr(row.profit), f);
    std::fprintf(f, "         %2d      %-20s  %5ld     %s  %s\n\r", s + 1,
                 row.name, static_cast<long>(row.profit), row.date,
                 game_name(row.game));
  }
}

void write_content(FILE* f, int ansi) {
  const char* month = month_name(game_data.table_month);
  std::fputs(ansi ? "\x1b[0;40m\x1b[H\x1b[J\n\r" : "\f\n\r", f);
  if (ansi) std::fputs("\x1b[1;33m", f);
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
  write_rows(f, ansi, 1);
  if (ansi) std::fputs("\x1b[33m", f);
  std::fprintf(
      f, "\n\r                  Worst 5 Scores for the month of %s\n\r", month);
  write_rows(f, ansi, 0);
  if (ansi) std::fputs("\x1b[31m\x1b[0;37m", f);
}

// Writes one bulletin beside path and renames it over path.  0 or 1; on
// failure path is untouched.
int write_bulletin(const char* path, int ansi) {
  char temp[600];
  int n = std::snprintf(temp, sizeof temp, "%s%s", path, TEMP_SUFFIX);
  if (path[0] == 0 || n < 0 || static_cast<size_t>(n) >= sizeof temp) return 1;
  int denied = 0;
  FILE* f = share_open(temp, "wt", SHARE_DENY_ALL, &denied);
  if (!f) return 1;
  write_content(f, ansi);
  return commit_derived(f, 0, temp, path);
}

}  // namespace

void write_bulletins() {
  // The temporary names are shared by every node: hold the update lock
  // (nested when the caller already holds it).  Without it, skip rather
  // than risk two nodes writing one temporary file.
  if (game_data_lock()) return;
  write_bulletin(settings.ascii_score_path, 0);
  write_bulletin(settings.ansi_score_path, 1);
  game_data_unlock();
}
