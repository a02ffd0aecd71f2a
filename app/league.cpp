// The league screen: the league's best and worst five of the month across
// every member BBS, each caller's BBS, the league's total and last month's
// winner, from HOLDDRAW.LEA as the last toss left it, in the lines the
// league's text bulletins hold too (league/bulletin.cpp); ended by one key.
// It never takes the update lock and never changes the record.
#include "league/league.h"

#include <cstdio>

#include "app/app.h"
#include "app/screens.h"
#include "bbs/bbs.h"
#include "door/door.h"

int league_configured() {
  return settings.league_file[0] != 0;
}

void show_league_scores() {
  char reason[2 * SHARED_PATH_MAX];
  int got = league_record_load(&league_record, reason, sizeof reason);
  // A broken record is the sysop's to mend: the log says why.
  if (got == 2) log_note(settings.log_path, "League: %s", reason);
  LeagueLine lines[LEAGUE_SCREEN_LINES];
  int n = league_screen_lines(got == 0 ? &league_record : nullptr, lines,
                              LEAGUE_SCREEN_LINES);
  door_cls();
  door_printf("\n\r");
  for (int i = 0; i < n; i++) {
    if (lines[i].color) door_color(lines[i].color);
    door_printf("%s\n\r", lines[i].text);
  }
  door_color(31);
  door_printf("%s", center_text(80, "%s", "Press Any Key To Continue"));
  uint8_t key = 0;
  door_getkey(&key);
}
