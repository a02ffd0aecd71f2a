// The read-only record screens: game statistics, the month's top scores and
// the betting returns of a game type, each ended by one key.  They show the
// game data as it stands (records/ reads it again when another node has
// changed it) and never change it.
#include <cstdio>

#include "app/app.h"
#include "app/screens.h"
#include "door/door.h"
#include "poker/poker.h"
#include "records/records.h"

// Months count from 0, so January is 0 and December 11, as in the C library's struct tm. Read it
// through month_name, which checks the range.
const char month_names[12][20] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

namespace {

// Heading and credit line shared by the statistics and top-scores screens.
void draw_heading(const char* credit_format) {
  // Cleared before anything is printed, so callers must draw the heading first.
  door_cls();
  door_color(33);
  door_printf("\n\r%s\n\r", center_text(80, "%s V%s", id_product, id_version));
  door_color(34);
  // The caller's format must hold exactly one %s, for the centred credit line. It differs in the
  // line breaks: statistics leaves a blank line below, top scores does not.
  door_printf(credit_format,
              center_text(80, "%s %s, %s", id_credit1, id_credit2, id_maker));
}

// Leaves the colour red and the cursor on the prompt's line; the key itself is dropped.
void wait_key(const char* text) {
  door_color(31);
  door_printf("%s", center_text(80, "%s", text));
  uint8_t key = 0;
  door_getkey(&key);
}

// One all-time record: title, then the player's line in its profit colour.
void draw_record(const char* title, const char* name_field, int32_t profit,
                 const char* date_field, int month, int year, int game) {
  char name[SCORE_NAME_SIZE];
  char date[SCORE_DATE_SIZE];
  // Name and date are copied out of the record with their field sizes given, and the line below
  // prints these local copies.
  copy_field_text(name_field, SCORE_NAME_SIZE, name, sizeof name);
  copy_field_text(date_field, SCORE_DATE_SIZE, date, sizeof date);
  door_color(33);
  door_printf("%s\n\r", center_text(80, "%s", title));
  door_color(profit_color(profit));
  // The year is stored as years since 1900, so 95 prints as 1995. A month or game out of range
  // prints as an empty word.
  door_printf("%s\n\r\n\r",
              center_text(80, "%20s, %5ld minutes, %s %s %d, %s", name,
                          static_cast<long>(profit), date, month_name(month),
                          1900 + year, game_name(game)));
}

void draw_places(int best) {
  // Filled by score_row and read only after it has returned 0.
  ScoreRow row;
  for (int s = 0; s < SCORE_SHOWN; s++) {
    // A skipped place leaves no blank row, and the numbers still follow the slot: with slots 0 and
    // 2 filled, the rows are numbered 1 and 3.
    if (score_row(best, s, &row) != 0) continue;  // an empty place
    door_color(profit_color(row.profit));
    door_printf("         %2d      %-20s  %5ld     %s  %s\n\r", s + 1, row.name,
                static_cast<long>(row.profit), row.date, game_name(row.game));
  }
}

}  // namespace

// Gives an empty text for -1 or 12, so a bad month in the record cannot index past the table.
const char* month_name(int month) {
  return month >= 0 && month < 12 ? month_names[month] : "";
}

// Guards game_type_names in the same way for a game number read from a record.
const char* game_name(int game) {
  return game >= 0 && game < GAME_TYPES ? game_type_names[game] : "";
}

// Green for a gain, yellow for exactly 0, red for a loss.
int profit_color(int32_t profit) {
  if (profit > 0) return 32;
  if (profit == 0) return 33;
  return 31;
}

void show_statistics() {
  // Must come before the fields are read, so that the screen shows what another node has written.
  refresh_game_data();
  draw_heading("%s\n\r\n\r");
  const GameData& d = game_data;
  // An empty name means that the record has not been set, and its block is left out.
  if (d.best_ever_name[0] != 0)
    draw_record("Top Player of All Time", d.best_ever_name, d.best_ever_profit,
                d.best_ever_date, d.best_ever_month, d.best_ever_year,
                d.best_ever_game);
  if (d.worst_ever_name[0] != 0)
    draw_record("Worst Player of All Time", d.worst_ever_name,
                d.worst_ever_profit, d.worst_ever_date, d.worst_ever_month,
                d.worst_ever_year, d.worst_ever_game);
  // Written out here because this record has no profit, which draw_record would print and take its
  // colour from.
  if (d.royal_name[0] != 0) {
    char name[SCORE_NAME_SIZE];
    char date[SCORE_DATE_SIZE];
    copy_field_text(d.royal_name, SCORE_NAME_SIZE, name, sizeof name);
    copy_field_text(d.royal_date, SCORE_DATE_SIZE, date, sizeof date);
    door_color(33);
    door_printf("%s\n\r",
                center_text(80, "%s", "Last Player to Achieve a Royal Flush"));
    door_color(32);
    door_printf("%s\n\r\n\r",
                center_text(80, "%20s, %s %s %d, %s", name, date,
                            month_name(d.royal_month), 1900 + d.royal_year,
                            game_name(d.royal_game)));
  }
  // Tests the hands, not the profit, so a session that broke even still shows its 0. menu_dispatch
  // clears both counters after play_session, so a finished session is no longer shown from the
  // menu.
  if (play_state.session_hands != 0) {
    door_color(33);
    door_printf("%s\n\r",
                center_text(80, "%s", "Your Profit for this session."));
    door_color(profit_color(play_state.session_profit));
    door_printf("%s\n\r\n\r",
                center_text(80, "%5ld minutes",
                            static_cast<long>(play_state.session_profit)));
  }
  door_color(33);
  door_printf("%s\n\r",
              center_text(80, "BBS Profit for %s.", month_name(d.table_month)));
  // Printed without a condition: a month with no profit shows 0 in yellow.
  door_color(profit_color(d.month_profit));
  door_printf("%s\n\r\n\r", center_text(80, "%5ld minutes",
                                        static_cast<long>(d.month_profit)));
  wait_key("Press Any Key To Continue");
}

void show_top_scores() {
  refresh_game_data();
  draw_heading("%s\n\r");
  // Taken from the table, not from the clock, so the heading names the month that the scores
  // belong to.
  const char* month = month_name(game_data.table_month);
  door_color(37);
  door_printf(
      "      Position   Name                  Winnings    Date          "
      "Game\n\r\n\r");
  door_color(33);
  door_printf("%s\n\r",
              center_text(80, "Top 5 Scores for the month of %s", month));
  // 1 picks the best places and 0, further down, the worst.
  draw_places(1);
  door_color(33);
  door_printf("\n\r%s\n\r",
              center_text(80, "Worst 5 Scores for the month of %s", month));
  draw_places(0);
  wait_key("Press Any Key To Continue");
}

void show_odds(int game) {
  // The name table is indexed directly below, so a number out of range falls back to draw poker.
  // The menu's A to D give 0 to 3.
  if (game < 0 || game >= GAME_TYPES) game = GAME_DRAW_POKER;
  door_cls();
  door_color(32);
  door_printf("\n\r");
  door_printf("%s\n\r\n\r", center_text(80, "%s -=- %s V%s", id_maker,
                                        id_product, id_version));
  door_color(33);
  door_printf("%s\n\r\n\r",
              center_text(80, "Betting Returns for %s", game_type_names[game]));
  door_color(32);
  door_printf(
      "  Minutes Bet                   1        2        3        4        "
      "5\n\r\n\r");
  // Runs downwards, so the royal flush heads the list.
  for (int r = HAND_ROYAL_FLUSH; r >= HAND_JACKS_OR_BETTER; r--) {
    int p =
        pay_multiplier(static_cast<uint16_t>(game), static_cast<uint8_t>(r));
    // A hand that this style does not pay gets no row.
    if (p == 0) continue;
    door_color(32);
    door_printf("  %-25s", hand_names[r]);
    door_color(33);
    // The return is the multiplier times the wager: 9 gives 9, 18, 27, 36 and 45. Five spaces and
    // four digits make steps of nine columns, matching the wagers in the header.
    door_printf("  %4d     %4d     %4d     %4d     %4d\n\r", p, 2 * p, 3 * p,
                4 * p, 5 * p);
  }
  door_printf("\n\r");
  wait_key("Press Any Key To Continue.");
}
