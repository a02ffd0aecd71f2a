// The score bulletins for the BBS: a plain-text and an ANSI file with the
// first five places of the month's best and worst tables, written in DOS
// text mode, and an optional web page for the BBS's site (the BBS's name,
// both tables, the all-time records, the last royal flush and the month's
// total, readable from a phone to a desktop), each put in place by rename.  The
// tables themselves are tables.cpp's; the file names come from the
// configuration.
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

// 1 when text is well-formed UTF-8 (ASCII included).
int is_utf8(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    int more = *p < 0x80             ? 0
               : (*p & 0xE0) == 0xC0 ? 1
               : (*p & 0xF0) == 0xE0 ? 2
               : (*p & 0xF8) == 0xF0 ? 3
                                     : -1;
    if (more < 0 || (more == 1 && *p < 0xC2)) return 0;
    ++p;
    for (; more > 0; --more, ++p)
      if ((*p & 0xC0) != 0x80) return 0;
  }
  return 1;
}

// A text the sysop or the BBS wrote (the BBS's name): taken as UTF-8 when
// it is that, else as the PC character set; escaped either way.
void put_html_named(FILE* f, const char* text) {
  if (!is_utf8(text)) {
    put_html(f, text);
    return;
  }
  char one[2] = {0, 0};
  for (const char* p = text; *p; ++p) {
    one[0] = *p;
    if (static_cast<unsigned char>(*p) < 0x80)
      put_html(f, one);  // control bytes show as the door shows them
    else
      std::fputc(*p, f);
  }
}

// The BBS's name on the page: BBS_NAME, else the drop file's (the records
// tool has none), else nothing.
const char* page_bbs_name() {
  return settings.bbs_name[0] ? settings.bbs_name : user_info.bbs_name;
}

void html_cell(FILE* f, const char* label, const char* cls, const char* text) {
  std::fprintf(f, "<td data-label=\"%s\"%s%s%s>", label, cls ? " class=\"" : "",
               cls ? cls : "", cls ? "\"" : "");
  put_html(f, text);
  std::fputs("</td>", f);
}

void html_row(FILE* f, int place, const ScoreRow& row) {
  char number[16];
  std::fprintf(f, "<tr class=\"%s\">", profit_class(row.profit));
  std::snprintf(number, sizeof number, "%d", place);
  html_cell(f, "Position", "n", number);
  html_cell(f, "Name", "name", row.name);
  std::snprintf(number, sizeof number, "%ld", static_cast<long>(row.profit));
  html_cell(f, "Winnings", "n", number);
  html_cell(f, "Date", nullptr, row.date);
  html_cell(f, "Game", nullptr, game_name(row.game));
  std::fputs("</tr>\n", f);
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

// The BBS's colours on black, in a fixed-width font, each colour bright
// enough to read on black (the ANSI blue is lightened for that); at phone
// widths each table row becomes a block of labelled lines.  Nothing
// outside the page is loaded.
const char HTML_STYLE[] =
    "html{background:#000;color:#d0d0d0}\n"
    "body{margin:0;font-family:\"DejaVu Sans Mono\",Menlo,Consolas,"
    "monospace;font-size:1rem;line-height:1.4}\n"
    "main{max-width:64rem;margin:0 auto;padding:1rem 1.25rem 2rem}\n"
    "header{border-bottom:1px solid #444;margin-bottom:1rem}\n"
    ".bbs{color:#5ff;font-size:1.6rem;font-weight:bold;margin:.2rem 0;"
    "overflow-wrap:anywhere}\n"
    "h1{color:#ff5;font-size:1.25rem;margin:.2rem 0}\n"
    ".credit{color:#99f;margin:.2rem 0 .8rem}\n"
    "h2{color:#ff5;font-size:1.1rem;margin:1.6rem 0 .5rem}\n"
    "table{border-collapse:collapse;width:100%;table-layout:fixed}\n"
    ".c1{width:6rem}\n.c3{width:6.5rem}\n.c4{width:9rem}\n.c5{width:9rem}\n"
    "th{color:#fff;text-align:left;padding:.25rem .8rem .25rem 0;"
    "border-bottom:1px solid #444}\n"
    "td{padding:.2rem .8rem .2rem 0;vertical-align:top;white-space:pre-wrap;"
    "overflow-wrap:anywhere}\n"
    "td.n,th.n{text-align:right}\n"
    ".gain{color:#5f5}\n.even{color:#ff5}\n.loss{color:#f77}\n"
    ".none{color:#aaa;font-style:italic}\n"
    "dl{margin:0}\n"
    "dt{color:#ff5;margin-top:.7rem}\n"
    "dd{margin:.1rem 0 0 1.5rem;overflow-wrap:anywhere}\n"
    "footer{color:#aaa;border-top:1px solid #444;margin-top:2rem;"
    "padding-top:.5rem}\n"
    "@media (max-width:40rem){\n"
    "main{padding:.75rem}\n"
    "thead{display:none}\n"
    "table,tbody,tr,td{display:block}\n"
    "tr{border:1px solid #444;margin:0 0 .6rem;padding:.3rem .6rem}\n"
    "td,td.n{text-align:left;padding:.05rem 0}\n"
    "td::before{content:attr(data-label);display:inline-block;"
    "min-width:6.5rem;color:#5ff}\n"
    "dd{margin-left:.8rem}\n"
    "}\n";

// One monthly table: its heading and its filled places, or a line saying
// there are none.
void html_table(FILE* f, const char* heading, const char* month, int year,
                int best) {
  std::fputs("<section>\n<h2>", f);
  put_html(f, heading);
  put_html(f, month);
  std::fprintf(f, " %d</h2>\n", year);
  ScoreRow row;
  int filled = 0;
  for (int s = 0; s < SCORE_SHOWN; s++) filled += score_row(best, s, &row) == 0;
  if (filled == 0) {
    std::fputs("<p class=\"none\">No sessions yet.</p>\n</section>\n", f);
    return;
  }
  std::fputs(
      "<table>\n<colgroup><col class=\"c1\"><col><col class=\"c3\">"
      "<col class=\"c4\"><col class=\"c5\"></colgroup>\n"
      "<thead><tr><th class=\"n\">Position</th><th>Name</th>"
      "<th class=\"n\">Winnings</th><th>Date</th><th>Game</th></tr></thead>\n"
      "<tbody>\n",
      f);
  write_rows(f, STYLE_HTML, best);
  std::fputs("</tbody>\n</table>\n</section>\n", f);
}

// An all-time record or the royal flush (no profit): the door's title
// for it, then the player, the minutes, the date and the game, or "None
// yet." when nobody holds it.
void html_record(FILE* f, const char* title, const char* name_field,
                 int has_profit, int32_t profit, const char* date_field,
                 int month, int year, int game) {
  std::fputs("<dt>", f);
  put_html(f, title);
  std::fputs("</dt>\n", f);
  if (name_field[0] == 0) {
    std::fputs("<dd class=\"none\">None yet.</dd>\n", f);
    return;
  }
  char name[SCORE_NAME_SIZE];
  char date[SCORE_DATE_SIZE];
  copy_field_text(name_field, SCORE_NAME_SIZE, name, sizeof name);
  copy_field_text(date_field, SCORE_DATE_SIZE, date, sizeof date);
  // A comma follows the name here: blanks after it would stand before it.
  for (size_t n = std::strlen(name); n > 0 && name[n - 1] == ' '; --n)
    name[n - 1] = 0;
  std::fprintf(f, "<dd class=\"%s\">",
               has_profit ? profit_class(profit) : "gain");
  put_html(f, name);
  if (has_profit) std::fprintf(f, ", %ld minutes", static_cast<long>(profit));
  std::fputs(", ", f);
  put_html(f, date);
  std::fputs(" ", f);
  put_html(f, month_name(month));
  std::fprintf(f, " %d, ", 1900 + year);
  put_html(f, game_name(game));
  std::fputs("</dd>\n", f);
}

void html_records(FILE* f, const char* month, int year) {
  const GameData& d = game_data;
  std::fputs("<section>\n<h2>Records</h2>\n<dl>\n", f);
  html_record(f, "Top Player of All Time", d.best_ever_name, 1,
              d.best_ever_profit, d.best_ever_date, d.best_ever_month,
              d.best_ever_year, d.best_ever_game);
  html_record(f, "Worst Player of All Time", d.worst_ever_name, 1,
              d.worst_ever_profit, d.worst_ever_date, d.worst_ever_month,
              d.worst_ever_year, d.worst_ever_game);
  html_record(f, "Last Player to Achieve a Royal Flush", d.royal_name, 0, 0,
              d.royal_date, d.royal_month, d.royal_year, d.royal_game);
  std::fputs("<dt>Callers' profit in ", f);
  put_html(f, month);
  std::fprintf(f, " %d</dt>\n<dd class=\"%s\">%ld minutes</dd>\n</dl>\n", year,
               profit_class(d.month_profit), static_cast<long>(d.month_profit));
  std::fputs("</section>\n", f);
}

void write_html(FILE* f) {
  const char* month = month_name(game_data.table_month);
  int year = table_year(game_data.stamp_time);
  const char* bbs = page_bbs_name();
  std::fputs(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n"
      "<meta name=\"color-scheme\" content=\"dark\">\n<title>",
      f);
  put_html(f, id_product);
  std::fputs(" scores", f);
  if (bbs[0]) {
    std::fputs(" \xe2\x80\x94 ", f);  // an em dash
    put_html_named(f, bbs);
  }
  std::fputs("</title>\n<style>\n", f);
  std::fputs(HTML_STYLE, f);
  std::fputs("</style>\n</head>\n<body>\n<main>\n<header>\n", f);
  if (bbs[0]) {
    std::fputs("<p class=\"bbs\">", f);
    put_html_named(f, bbs);
    std::fputs("</p>\n", f);
  }
  std::fputs("<h1>", f);
  put_html(f, id_product);
  std::fputs(" V", f);
  put_html(f, id_version);
  std::fputs(" scores</h1>\n<p class=\"credit\">", f);
  put_html(f, id_credit1);
  std::fputs(" ", f);
  put_html(f, id_credit2);
  std::fputs(", ", f);
  put_html(f, id_maker);
  std::fputs("</p>\n</header>\n", f);
  html_table(f, "Top 5 Scores for the month of ", month, year, 1);
  html_table(f, "Worst 5 Scores for the month of ", month, year, 0);
  html_records(f, month, year);
  struct tm now;
  clock_local(clock_now(), &now);
  std::fprintf(f,
               "<footer>\n<p>Written <time datetime=\"%04d-%02d-%02dT"
               "%02d:%02d:%02d\">%d ",
               1900 + now.tm_year, now.tm_mon + 1, now.tm_mday, now.tm_hour,
               now.tm_min, now.tm_sec, now.tm_mday);
  put_html(f, month_name(now.tm_mon));
  std::fprintf(f,
               " %d, %02d:%02d</time></p>\n</footer>\n</main>\n</body>\n"
               "</html>\n",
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
char failure_reason[3][400];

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
    bad = replacement_open(b.path, b.style == STYLE_HTML ? "wb" : "wt", &r,
                           FILE_READERS);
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
