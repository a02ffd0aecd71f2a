// The league screen: the league's best and worst five of the month across
// every member BBS, each caller's BBS, the league's total and last month's
// winner, from HOLDDRAW.LEA as the last toss left it; ended by one key.
// It never takes the update lock and never changes the record.
#include "league/league.h"

#include <cstdio>

#include "app/app.h"
#include "app/screens.h"
#include "bbs/bbs.h"
#include "door/door.h"

namespace {

void draw_league_places(const LeagueDoc* r, int best) {
  LeagueEntry places[SCORE_SHOWN];
  int n = league_rank(r, best, places, SCORE_SHOWN);
  char row[200];
  for (int i = 0; i < n; i++) {
    door_color(profit_color(places[i].profit));
    league_row_text(i + 1, places[i], league_bbs_name(r, places[i].system), row,
                    sizeof row);
    door_printf("%s\n\r", row);
  }
  if (n == 0) {
    door_color(37);
    door_printf("%s\n\r", center_text(80, "%s", "(no sessions yet)"));
  }
}

}  // namespace

int league_configured() {
  return settings.league_file[0] != 0;
}

void show_league_scores() {
  char reason[2 * SHARED_PATH_MAX];
  int got = league_record_load(&league_record, reason, sizeof reason);
  const LeagueDoc* r = &league_record;
  door_cls();
  door_color(33);
  door_printf("\n\r%s\n\r",
              center_text(80, "%s V%s League: %s", id_product, id_version,
                          r->title[0] ? r->title : r->league));
  if (got != 0 || r->year == 0) {
    door_color(33);
    door_printf("\n\r\n\r%s\n\r",
                center_text(80, "%s", "No league scores have arrived yet."));
    // A broken record is the sysop's to mend: the log says why.
    if (got == 2) log_note(settings.log_path, "League: %s", reason);
  } else {
    char month[40];
    league_month_text(r->year, r->month, month, sizeof month);
    door_color(34);
    door_printf("%s\n\r\n\r",
                center_text(80, "%d BBSes, league profit in %s: %ld minutes",
                            r->member_count, month,
                            static_cast<long>(league_total(r))));
    door_color(37);
    door_printf("%s\n\r", LEAGUE_ROW_HEADING);
    door_color(33);
    door_printf(
        "%s\n\r",
        center_text(80, "Top 5 League Scores for the month of %s", month));
    draw_league_places(r, 1);
    door_color(33);
    door_printf(
        "\n\r%s\n\r",
        center_text(80, "Worst 5 League Scores for the month of %s", month));
    draw_league_places(r, 0);
    char winner[200];
    league_winner_text(r, winner, sizeof winner);
    if (winner[0]) {
      door_color(33);
      door_printf("\n\r%s\n\r", center_text(80, "%.79s", winner));
    } else {
      door_printf("\n\r");
    }
  }
  door_color(31);
  door_printf("%s", center_text(80, "%s", "Press Any Key To Continue"));
  uint8_t key = 0;
  door_getkey(&key);
}
