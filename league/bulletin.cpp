// The league's screen and bulletins: the rows the door's league screen and
// the plain and ANSI bulletins show alike (the best and worst five of the
// month with each caller's BBS, the league's total, last month's winner),
// and the web page with the best and worst ten, made of the score page's
// parts (records/page.cpp).  Files are put in place by the score
// bulletins' writer; the record is record.cpp's.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/screens.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "league/league.h"

void league_row_text(int place, const LeagueEntry& e, const char* bbs,
                     char* out, size_t len) {
  char number[8] = "  ";
  if (place > 0) std::snprintf(number, sizeof number, "%2d", place % 100);
  // Minutes wider than their column (a packet may carry eleven
  // characters of them) take their room from the BBS's, so the row keeps
  // its width.
  char minutes[16];
  int wide = std::snprintf(minutes, sizeof minutes, "%ld",
                           static_cast<long>(e.profit));
  int bbs_width = wide > 8 ? 18 - (wide - 8) : 18;
  std::snprintf(out, len, "  %s %-20.20s %-*.*s %8s  %-11.11s  %s", number,
                e.name, bbs_width, bbs_width, bbs, minutes, e.date,
                game_name(e.game));
}

const char LEAGUE_ROW_HEADING[] =
    " Pos Name                 BBS                Winnings  Date         Game";

void league_month_text(int year, int month, char* out, size_t len) {
  std::snprintf(out, len, "%s %d", month_name(month - 1), year);
}

namespace {

// The league's name as it is shown: its title, else its id.
const char* league_title(const LeagueDoc* r) {
  return r->title[0] ? r->title : r->league;
}

LeagueLine* add_line(LeagueLine* out, int* n, int max, int color) {
  if (*n >= max) return nullptr;
  LeagueLine* l = &out[(*n)++];
  l->color = color;
  l->text[0] = 0;
  return l;
}

void add_text(LeagueLine* out, int* n, int max, int color, const char* text) {
  LeagueLine* l = add_line(out, n, max, color);
  if (l) std::snprintf(l->text, sizeof l->text, "%s", text);
}

void add_centred(LeagueLine* out, int* n, int max, int color,
                 const char* text) {
  add_text(out, n, max, color, center_text(80, "%.79s", text));
}

void add_places(LeagueLine* out, int* n, int max, const LeagueDoc* r,
                int best) {
  LeagueEntry places[SCORE_SHOWN];
  int count = league_rank(r, best, places, SCORE_SHOWN);
  for (int i = 0; i < count; i++) {
    LeagueLine* l = add_line(out, n, max, profit_color(places[i].profit));
    if (l)
      league_row_text(i + 1, places[i], league_bbs_name(r, places[i].system),
                      l->text, sizeof l->text);
  }
  if (count == 0) add_centred(out, n, max, 37, "(no sessions yet)");
}

}  // namespace

int league_screen_lines(const LeagueDoc* r, LeagueLine* out, int max) {
  int n = 0;
  char text[200];
  // The heading, with as much of the league's name as the row holds.
  int room = 79 - std::snprintf(text, sizeof text,
                                "%s V%s League: ", id_product, id_version);
  if (r && league_title(r)[0])
    std::snprintf(text, sizeof text, "%s V%s League: %.*s", id_product,
                  id_version, room > 0 ? room : 0, league_title(r));
  else
    std::snprintf(text, sizeof text, "%s V%s League Scores", id_product,
                  id_version);
  add_centred(out, &n, max, 33, text);
  if (!r || r->year == 0) {
    add_text(out, &n, max, 0, "");
    add_text(out, &n, max, 0, "");
    add_centred(out, &n, max, 33, "No league scores have arrived yet.");
    return n;
  }
  char month[40];
  league_month_text(r->year, r->month, month, sizeof month);
  std::snprintf(text, sizeof text, "%d BBS%s, league profit in %s: %ld minutes",
                r->member_count, r->member_count == 1 ? "" : "es", month,
                static_cast<long>(league_total(r)));
  add_centred(out, &n, max, 34, text);
  add_text(out, &n, max, 0, "");
  add_text(out, &n, max, 37, LEAGUE_ROW_HEADING);
  std::snprintf(text, sizeof text, "Top %d League Scores for the month of %s",
                SCORE_SHOWN, month);
  add_centred(out, &n, max, 33, text);
  add_places(out, &n, max, r, 1);
  add_text(out, &n, max, 0, "");
  std::snprintf(text, sizeof text, "Worst %d League Scores for the month of %s",
                SCORE_SHOWN, month);
  add_centred(out, &n, max, 33, text);
  add_places(out, &n, max, r, 0);
  if (r->has_winner) {
    add_text(out, &n, max, 0, "");
    league_month_text(r->winner_year, r->winner_month, month, sizeof month);
    std::snprintf(text, sizeof text, "Winner of %s", month);
    add_centred(out, &n, max, 33, text);
    LeagueLine* l = add_line(out, &n, max, profit_color(r->winner.profit));
    if (l)
      league_row_text(0, r->winner, league_bbs_name(r, r->winner.system),
                      l->text, sizeof l->text);
  }
  return n;
}

namespace {

// The text bulletins: the screen's lines after the cleared screen's
// first row, each colour sent only when it changes.
void write_text(FILE* f, int ansi, const LeagueDoc* r) {
  LeagueLine lines[LEAGUE_SCREEN_LINES];
  int n = league_screen_lines(r, lines, LEAGUE_SCREEN_LINES);
  bulletin_text_begin(f, ansi);
  int color = 33;  // the heading's, set by bulletin_text_begin
  for (int i = 0; i < n; i++) {
    if (ansi && lines[i].color && lines[i].color != color) {
      color = lines[i].color;
      std::fprintf(f, "\x1b[%dm", color);
    }
    std::fprintf(f, "%s\n\r", lines[i].text);
  }
  bulletin_text_end(f, ansi);
}

// The league tables' columns on the page: the score tables' with the BBS.
const PageColumn LEAGUE_COLUMNS[] = {
    {"Position", 1, nullptr, "c1"}, {"Name", 0, "name", nullptr},
    {"BBS", 0, "name", nullptr},    {"Winnings", 1, nullptr, "c3"},
    {"Date", 0, nullptr, "c4"},     {"Game", 0, nullptr, "c5"},
};
constexpr int LEAGUE_COLUMN_COUNT =
    static_cast<int>(sizeof LEAGUE_COLUMNS / sizeof LEAGUE_COLUMNS[0]);

void html_table(FILE* f, const LeagueDoc* r, int best, const char* month) {
  static LeagueEntry places[LEAGUE_TABLE];
  int count = league_rank(r, best, places, LEAGUE_TABLE);
  char text[120];
  std::snprintf(text, sizeof text, "%s %d League Scores for the month of %s",
                best ? "Top" : "Worst", LEAGUE_TABLE, month);
  page_section(f, text);
  if (count == 0) {
    page_nothing(f, "No sessions yet.");
    page_section_end(f);
    return;
  }
  page_table_begin(f, LEAGUE_COLUMNS, LEAGUE_COLUMN_COUNT);
  for (int i = 0; i < count; i++) {
    const LeagueEntry& e = places[i];
    char number[16];
    char profit[16];
    std::snprintf(number, sizeof number, "%d", i + 1);
    std::snprintf(profit, sizeof profit, "%ld", static_cast<long>(e.profit));
    const PageCell cells[] = {
        {number, 0}, {e.name, 0}, {league_bbs_name(r, e.system), 1},
        {profit, 0}, {e.date, 0}, {game_name(e.game), 0}};
    page_row(f, LEAGUE_COLUMNS, LEAGUE_COLUMN_COUNT, e.profit, cells);
  }
  page_table_end(f);
  page_section_end(f);
}

// Last month's winner as the score page shows an all-time record: name,
// BBS, minutes, date and game.
void html_winner(FILE* f, const LeagueDoc* r) {
  char month[40];
  if (!r->has_winner) {
    page_term(f, "Last month's winner");
    page_none_yet(f);
    return;
  }
  league_month_text(r->winner_year, r->winner_month, month, sizeof month);
  char text[80];
  std::snprintf(text, sizeof text, "Winner of %s", month);
  page_term(f, text);
  const LeagueEntry& w = r->winner;
  char name[SCORE_NAME_SIZE];
  std::snprintf(name, sizeof name, "%s", w.name);
  // A word follows the name here: blanks after it would stand before it.
  for (size_t n = std::strlen(name); n > 0 && name[n - 1] == ' '; --n)
    name[n - 1] = 0;
  page_detail_begin(f, page_profit_class(w.profit));
  page_text(f, name);
  const char* bbs = league_bbs_name(r, w.system);
  if (bbs[0]) {
    std::fputs(" of ", f);
    page_sysop_text(f, bbs);
  }
  std::fprintf(f, ", %ld minutes, ", static_cast<long>(w.profit));
  page_text(f, w.date);
  std::fputs(" ", f);
  page_text(f, month);
  std::fputs(", ", f);
  page_text(f, game_name(w.game));
  page_detail_end(f);
}

void html_league(FILE* f, const LeagueDoc* r, const char* month) {
  page_list_begin(f, "The League");
  html_winner(f, r);
  char text[80];
  std::snprintf(text, sizeof text, "League profit in %s", month);
  page_term(f, text);
  page_detail_begin(f, page_profit_class(league_total(r)));
  std::fprintf(f, "%ld minutes", static_cast<long>(league_total(r)));
  page_detail_end(f);
  page_term(f, "BBSes in the league");
  if (r->member_count == 0) {
    page_none_yet(f);
  } else {
    page_detail_begin(f, nullptr);
    for (int i = 0; i < r->member_count; i++) {
      if (i) std::fputs(", ", f);
      if (r->members[i].bbs[0])
        page_sysop_text(f, r->members[i].bbs);
      else
        std::fprintf(f, "System %d", r->members[i].system);
    }
    page_detail_end(f);
  }
  page_list_end(f);
}

void write_html(FILE* f, const LeagueDoc* r) {
  char month[40];
  league_month_text(r->year, r->month, month, sizeof month);
  page_begin(f, "league scores", league_title(r));
  html_table(f, r, 1, month);
  html_table(f, r, 0, month);
  html_league(f, r, month);
  page_end(f);
}

void write_content(FILE* f, int style, const void* context) {
  const LeagueDoc* r = static_cast<const LeagueDoc*>(context);
  if (style == BULLETIN_WEB_PAGE)
    write_html(f, r);
  else
    write_text(f, style == BULLETIN_ANSI_TEXT, r);
}

}  // namespace

int league_write_bulletins(const LeagueDoc* record, char* reason,
                           size_t reason_len) {
  const BulletinFile all[] = {
      {BULLETIN_ASCII, BULLETIN_PLAIN_TEXT, settings.league_ascii_path},
      {BULLETIN_ANSI, BULLETIN_ANSI_TEXT, settings.league_ansi_path},
      {BULLETIN_HTML, BULLETIN_WEB_PAGE, settings.league_html_path},
  };
  // Only those the sysop asked for.
  BulletinFile set[3];
  int n = 0;
  for (const BulletinFile& b : all)
    if (b.path[0]) set[n++] = b;
  char reasons[3][BULLETIN_REASON_SIZE];
  int failed = bulletin_write_files(set, n, write_content, record, reasons);
  reason[0] = 0;
  for (int i = 0; i < n; i++) {
    if (failed & set[i].bit) {
      std::snprintf(reason, reason_len, "%s: %s", set[i].path, reasons[i]);
      break;
    }
  }
  return failed;
}
