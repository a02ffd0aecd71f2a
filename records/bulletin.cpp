// The score bulletins for the BBS: a plain-text and an ANSI file with the
// first five places of the month's best and worst tables, written in DOS
// text mode, and an optional HTML page of the same tables for the BBS's
// web site, each put in place by rename.  The tables themselves are
// tables.cpp's; the file names come from the configuration.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/screens.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"
#include "records/records.h"

namespace {

enum Style { STYLE_PLAIN, STYLE_ANSI, STYLE_HTML };

const char* profit_sgr(int32_t profit) {
  if (profit > 0) return "\x1b[32m";
  if (profit == 0) return "\x1b[33m";
  return "\x1b[31m";
}

// The page's class for a profit: the ANSI bulletin's colour.
const char* profit_class(int32_t profit) {
  if (profit > 0) return "gain";
  if (profit == 0) return "even";
  return "loss";
}

// A text from the record or the door for the page: CP437 as UTF-8, and
// every character that means something to HTML as its reference.
void put_html(FILE* f, const char* text) {
  static const char SPECIAL[] = "&<>\"'";
  static const char* const REFERENCES[] = {"&amp;", "&lt;", "&gt;", "&quot;",
                                           "&#39;"};
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
       *p; ++p) {
    const char* special = std::strchr(SPECIAL, *p);
    std::fputs(special ? REFERENCES[special - SPECIAL] : cp437_utf8(*p), f);
  }
}

void html_row(FILE* f, int place, const ScoreRow& row) {
  std::fprintf(f, "<tr class=\"%s\"><td class=\"n\">%d</td><td>",
               profit_class(row.profit), place);
  put_html(f, row.name);
  std::fprintf(f, "</td><td class=\"n\">%ld</td><td>",
               static_cast<long>(row.profit));
  put_html(f, row.date);
  std::fputs("</td><td>", f);
  put_html(f, game_name(row.game));
  std::fputs("</td></tr>\n", f);
}

void write_rows(FILE* f, int style, int best) {
  // Every filled place of the five: a damaged or hand-edited table may
  // leave a gap, and the places after it still count.
  ScoreRow row;
  for (int s = 0; s < SCORE_SHOWN; s++) {
    if (score_row(best, s, &row) != 0) continue;
    if (style == STYLE_HTML) {
      html_row(f, s + 1, row);
      continue;
    }
    if (style == STYLE_ANSI) std::fputs(profit_sgr(row.profit), f);
    std::fprintf(f, "         %2d      %-20s  %5ld     %s  %s\n\r", s + 1,
                 row.name, static_cast<long>(row.profit), row.date,
                 game_name(row.game));
  }
}

// The ANSI bulletin's colours (bright, as its bold attribute makes them)
// on black, in a fixed-width font; nothing outside the page is loaded.
const char HTML_STYLE[] =
    "body{background:#000;color:#aaa;font-family:monospace;margin:1em 2em}\n"
    "h1{color:#ff5;font-size:1.3em}\n"
    ".credit{color:#55f}\n"
    "h2{color:#ff5;font-size:1.1em;margin:1.2em 0 .4em}\n"
    "table{border-collapse:collapse}\n"
    "th{color:#fff;text-align:left;padding:0 1em 0 0}\n"
    "td{padding:0 1em 0 0;white-space:pre}\n"
    "td.n{text-align:right}\n"
    ".gain{color:#5f5}\n"
    ".even{color:#ff5}\n"
    ".loss{color:#f55}\n"
    ".written{color:#aaa;margin-top:1.5em}\n";

void html_table(FILE* f, const char* heading, const char* month, int best) {
  std::fputs("<h2>", f);
  put_html(f, heading);
  put_html(f, month);
  std::fputs(
      "</h2>\n<table>\n<tr><th>Position</th><th>Name</th><th>Winnings</th>"
      "<th>Date</th><th>Game</th></tr>\n",
      f);
  write_rows(f, STYLE_HTML, best);
  std::fputs("</table>\n", f);
}

void write_html(FILE* f) {
  const char* month = month_name(game_data.table_month);
  std::fputs(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
      "<meta charset=\"utf-8\">\n<title>",
      f);
  put_html(f, id_product);
  std::fputs(" scores</title>\n<style>\n", f);
  std::fputs(HTML_STYLE, f);
  std::fputs("</style>\n</head>\n<body>\n<h1>", f);
  put_html(f, id_product);
  std::fputs(" V", f);
  put_html(f, id_version);
  std::fputs("</h1>\n<p class=\"credit\">", f);
  put_html(f, id_credit1);
  std::fputs(" ", f);
  put_html(f, id_credit2);
  std::fputs(", ", f);
  put_html(f, id_maker);
  std::fputs("</p>\n", f);
  html_table(f, "Top 5 Scores for the month of ", month, 1);
  html_table(f, "Worst 5 Scores for the month of ", month, 0);
  struct tm now;
  clock_local(clock_now(), &now);
  std::fprintf(f,
               "<p class=\"written\">Written <time datetime=\"%04d-%02d-%02dT"
               "%02d:%02d:%02d\">%d ",
               1900 + now.tm_year, now.tm_mon + 1, now.tm_mday, now.tm_hour,
               now.tm_min, now.tm_sec, now.tm_mday);
  put_html(f, month_name(now.tm_mon));
  std::fprintf(f, " %d, %02d:%02d</time></p>\n</body>\n</html>\n",
               1900 + now.tm_year, now.tm_hour, now.tm_min);
}

void write_content(FILE* f, int style) {
  if (style == STYLE_HTML) {
    write_html(f);
    return;
  }
  int ansi = style == STYLE_ANSI;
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
  write_rows(f, style, 1);
  if (ansi) std::fputs("\x1b[33m", f);
  std::fprintf(
      f, "\n\r                  Worst 5 Scores for the month of %s\n\r", month);
  write_rows(f, style, 0);
  if (ansi) std::fputs("\x1b[31m\x1b[0;37m", f);
}

// The bulletins in the order they are written: the web page only when
// its path is set.
struct Bulletin {
  int bit;
  int style;
  const char* path;
};

int bulletins(Bulletin out[3]) {
  out[0] = {BULLETIN_ASCII, STYLE_PLAIN, settings.ascii_score_path};
  out[1] = {BULLETIN_ANSI, STYLE_ANSI, settings.ansi_score_path};
  out[2] = {BULLETIN_HTML, STYLE_HTML, settings.html_score_path};
  return settings.html_score_path[0] != 0 ? 3 : 2;
}

// Why each bulletin of the last write_bulletins could not be written, by
// its place in that order.
char failure_reason[3][200];

// Writes one bulletin beside its path and renames it over the path.  0, or
// the bulletin's bit with its reason kept; on failure the path is
// untouched.
int write_bulletin(const Bulletin& b, char* reason, size_t len) {
  reason[0] = 0;
  int bad = b.path[0] == 0;
  if (bad) {
    std::snprintf(reason, len, "no path is set");
  } else {
    // The page is for web browsers: UTF-8 with plain line ends.
    Replacement r;
    bad = replacement_open(b.path, b.style == STYLE_HTML ? "wb" : "wt", &r);
    if (!bad) {
      write_content(r.stream, b.style);
      bad = replacement_commit(&r, 0, FLUSH_DERIVED);
    }
    if (bad) std::snprintf(reason, len, "%s", share_failure_reason());
  }
  return bad ? b.bit : 0;
}

}  // namespace

void bulletin_html_text(FILE* f, const char* text) {
  put_html(f, text);
}

const char* bulletin_html_style() {
  return HTML_STYLE;
}

const char* bulletin_profit_class(int32_t profit) {
  return profit_class(profit);
}

int write_bulletins() {
  Bulletin all[3];
  int n = bulletins(all);
  // Under the update lock (nested when the caller already holds it), so
  // the bulletins on disk follow the records in the order they were
  // saved.  Without it, skip rather than put an older table over a newer.
  int locked = game_data_lock() == 0;
  int failed = 0;
  for (int i = 0; i < n; i++) {
    if (locked) {
      failed |=
          write_bulletin(all[i], failure_reason[i], sizeof failure_reason[i]);
    } else {
      std::snprintf(failure_reason[i], sizeof failure_reason[i],
                    "the update lock could not be taken");
      failed |= all[i].bit;
    }
  }
  if (locked) game_data_unlock();
  return failed;
}

const char* bulletin_failure_reason(int bit) {
  Bulletin all[3];
  int n = bulletins(all);
  for (int i = 0; i < n; i++) {
    if (all[i].bit == bit) return failure_reason[i];
  }
  return "";
}

void note_bulletin_failures(int failed) {
  Bulletin all[3];
  int n = bulletins(all);
  for (int i = 0; i < n; i++) {
    if (failed & all[i].bit)
      log_note(settings.log_path, "Can't Write score bulletin %s. (%s)",
               all[i].path, failure_reason[i]);
  }
}
