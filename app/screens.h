// The door's screens: the score, statistics and odds screens and the
// instruction and About pages, each drawn through the door kit's output and
// ended by a key.  The main menu and play screens that call them are the
// rest of app/.
#pragma once

#include <cstdint>

/* scores.cpp: the statistics, top-scores and odds screens */

// "January" to "December", indexed by month 0 to 11.
extern const char month_names[12][20];
// The month's name, or "" for a number outside 0 to 11 (a damaged data
// file), so no screen or bulletin reads outside the table.
const char* month_name(int month);
// The game type's name, or "" for a number outside 0 to 3.
const char* game_name(int game);
// The SGR colour of a profit: green above 0, yellow at 0, red below.
int profit_color(int32_t profit);

// All-time best and worst players, the last royal flush, the session's and
// the month's profit; then one key.
void show_statistics();
// The first five places of the month's best and worst tables; one key.
void show_top_scores();
// The betting returns of game type 0 to 3 for wagers of 1 to 5 minutes;
// one key.
void show_odds(int game);

/* league.cpp: the league screen */

// 1 when the configuration names a league (LEAGUE_FILE).
int league_configured();
// The league's best and worst five of the month with each caller's BBS,
// the league's total and last month's winner; one key.
void show_league_scores();

/* info.cpp: the instructions and the About screen */

// The "More" question: returns 'Y', 'N' or 13 (Enter).
uint8_t ask_more();
// Nine pages of rules; returns early on N at a "More" question.
void show_instructions();
// What the door is, its licence, where its source and documentation are
// and how to report a problem; one key.
void show_about();
