// The league bulletins for the BBS: a plain-text and an ANSI file in DOS
// text mode and a web page, with the league's best and worst ten of the
// month, each caller's BBS, the league's total and last month's winner,
// each put in place by rename.  The league screen in the door shares the
// rows' layout (league_row_text); the record is record.cpp's.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/screens.h"
#include "bbs/bbs.h"
#include "league/league.h"
#include "platform/platform.h"

void league_row_text(int place, const LeagueEntry& e, const char* bbs,
                     char* out, size_t len) {
  std::snprintf(out, len, "  %2d %-20.20s %-18.18s %6ld %-11.11s %s", place,
                e.name, bbs, static_cast<long>(e.profit), e.date,
                game_name(e.game));
}

const char LEAGUE_ROW_HEADING[] =
    "  Pos Name                 BBS                Minutes Date        Game";

void league_month_text(int year, int month, char* out, size_t len) {
  std::snprintf(out, len, "%s %d", month_name(month - 1), year);
}

void league_winner_text(const LeagueDoc* record, char* out, size_t len) {
  if (!record->has_winner) {
    out[0] = 0;
    return;
  }
  char month[40];
  league_month_text(record->winner_year, record->winner_month, month,
                    sizeof month);
  const char* bbs = league_bbs_name(record, record->winner.system);
  std::snprintf(out, len, "Winner of %s: %s%s%s, %ld minutes", month,
                record->winner.name, bbs[0] ? " of " : "", bbs,
                static_cast<long>(record->winner.profit));
}

namespace {

enum Style { STYLE_PLAIN, STYLE_ANSI, STYLE_HTML };

LeagueEntry ranked[2][LEAGUE_TABLE];
int ranked_count[2];

void text_table(FILE* f, int ansi, const LeagueDoc* r, int best,
                const char* month) {
  if (ansi) std::fputs("\x1b[33m", f);
  std::fprintf(f, "\n\r        %s 10 League Scores for the month of %s\n\r",
               best ? "Top" : "Worst", month);
  if (ranked_count[best] == 0) {
    if (ansi) std::fputs("\x1b[37m", f);
    std::fputs("        (no sessions yet)\n\r", f);
  }
  char row[200];
  for (int i = 0; i < ranked_count[best]; i++) {
    const LeagueEntry& e = ranked[best][i];
    if (ansi) std::fprintf(f, "\x1b[%dm", profit_color(e.profit));
    league_row_text(i + 1, e, league_bbs_name(r, e.system), row, sizeof row);
    std::fprintf(f, "%s\n\r", row);
  }
}

void write_text(FILE* f, int ansi, const LeagueDoc* r) {
  char month[40];
  league_month_text(r->year, r->month, month, sizeof month);
  std::fputs(ansi ? "\x1b[0;40m\x1b[H\x1b[J\n\r" : "\f\n\r", f);
  if (ansi) std::fputs("\x1b[1;33m", f);
  std::fprintf(f, "          %s V%s League: %s\n\r", id_product, id_version,
               r->title[0] ? r->title : r->league);
  if (ansi) std::fputs("\x1b[34m", f);
  std::fprintf(f, "          %d BBSes, league profit in %s: %ld minutes\n\r",
               r->member_count, month, static_cast<long>(league_total(r)));
  char winner[200];
  league_winner_text(r, winner, sizeof winner);
  if (winner[0]) {
    if (ansi) std::fputs("\x1b[33m", f);
    std::fprintf(f, "          %s\n\r", winner);
  }
  if (ansi) std::fputs("\x1b[37m", f);
  std::fprintf(f, "\n\r%s\n\r", LEAGUE_ROW_HEADING);
  text_table(f, ansi, r, 1, month);
  text_table(f, ansi, r, 0, month);
  if (ansi) std::fputs("\x1b[31m\x1b[0;37m", f);
}

void html_table(FILE* f, const LeagueDoc* r, int best, const char* month) {
  std::fprintf(f, "<h2>%s 10 League Scores for the month of ",
               best ? "Top" : "Worst");
  bulletin_html_text(f, month);
  std::fputs(
      "</h2>\n<table>\n<tr><th>Position</th><th>Name</th><th>BBS</th>"
      "<th>Winnings</th><th>Date</th><th>Game</th></tr>\n",
      f);
  for (int i = 0; i < ranked_count[best]; i++) {
    const LeagueEntry& e = ranked[best][i];
    std::fprintf(f, "<tr class=\"%s\"><td class=\"n\">%d</td><td>",
                 bulletin_profit_class(e.profit), i + 1);
    bulletin_html_text(f, e.name);
    std::fputs("</td><td>", f);
    bulletin_html_text(f, league_bbs_name(r, e.system));
    std::fprintf(f, "</td><td class=\"n\">%ld</td><td>",
                 static_cast<long>(e.profit));
    bulletin_html_text(f, e.date);
    std::fputs("</td><td>", f);
    bulletin_html_text(f, game_name(e.game));
    std::fputs("</td></tr>\n", f);
  }
  std::fputs("</table>\n", f);
}

void write_html(FILE* f, const LeagueDoc* r) {
  char month[40];
  league_month_text(r->year, r->month, month, sizeof month);
  const char* title = r->title[0] ? r->title : r->league;
  std::fputs(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
      "<meta charset=\"utf-8\">\n<title>",
      f);
  bulletin_html_text(f, title);
  std::fputs(" league scores</title>\n<style>\n", f);
  std::fputs(bulletin_html_style(), f);
  std::fputs("</style>\n</head>\n<body>\n<h1>", f);
  bulletin_html_text(f, id_product);
  std::fputs(" League: ", f);
  bulletin_html_text(f, title);
  std::fprintf(f, "</h1>\n<p class=\"credit\">%d BBSes, league profit in ",
               r->member_count);
  bulletin_html_text(f, month);
  std::fprintf(f, ": %ld minutes</p>\n", static_cast<long>(league_total(r)));
  char winner[200];
  league_winner_text(r, winner, sizeof winner);
  if (winner[0]) {
    std::fputs("<p class=\"even\">", f);
    bulletin_html_text(f, winner);
    std::fputs("</p>\n", f);
  }
  html_table(f, r, 1, month);
  html_table(f, r, 0, month);
  struct tm now;
  clock_local(clock_now(), &now);
  std::fprintf(f,
               "<p class=\"written\">Written <time datetime=\"%04d-%02d-%02dT"
               "%02d:%02d:%02d\">%04d-%02d-%02d %02d:%02d</time></p>\n"
               "</body>\n</html>\n",
               1900 + now.tm_year, now.tm_mon + 1, now.tm_mday, now.tm_hour,
               now.tm_min, now.tm_sec, 1900 + now.tm_year, now.tm_mon + 1,
               now.tm_mday, now.tm_hour, now.tm_min);
}

}  // namespace

int league_write_bulletins(const LeagueDoc* record, char* reason,
                           size_t reason_len) {
  ranked_count[1] = league_rank(record, 1, ranked[1], LEAGUE_TABLE);
  ranked_count[0] = league_rank(record, 0, ranked[0], LEAGUE_TABLE);
  struct Bulletin {
    int bit;
    int style;
    const char* path;
  };
  const Bulletin all[] = {
      {BULLETIN_ASCII, STYLE_PLAIN, settings.league_ascii_path},
      {BULLETIN_ANSI, STYLE_ANSI, settings.league_ansi_path},
      {BULLETIN_HTML, STYLE_HTML, settings.league_html_path},
  };
  int failed = 0;
  reason[0] = 0;
  for (const Bulletin& b : all) {
    if (b.path[0] == 0) continue;
    Replacement r;
    int bad = replacement_open(b.path, b.style == STYLE_HTML ? "wb" : "wt", &r);
    if (!bad) {
      if (b.style == STYLE_HTML)
        write_html(r.stream, record);
      else
        write_text(r.stream, b.style == STYLE_ANSI, record);
      bad = replacement_commit(&r, 0, FLUSH_DERIVED);
    }
    if (bad) {
      if (!failed)
        std::snprintf(reason, reason_len, "%s: %s", b.path,
                      share_failure_reason());
      failed |= b.bit;
    }
  }
  return failed;
}
