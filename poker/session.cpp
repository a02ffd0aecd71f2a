// The game session: the play screen's fixed parts, the session's key loop
// with chat requests and time warnings, the wager change, and the closing
// message and score record.  One hand is played by hand.cpp.
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/screens.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "poker/poker.h"
#include "records/records.h"

const char SESSION_KEYS[] = "QPTCOS";

void draw_play_header() {
  door_color(32);
  door_color(40);
  door_gotoxy(39, 2);
  door_printf("Time");
  door_gotoxy(31, 19);
  door_printf("Player's Wager : ");
  door_gotoxy(20, 21);
  door_printf("%s",
              center_text(40, "%s Casino - Poker V%s", id_product, id_version));
}

// The play screen without cards: header, wager, minutes left, prompt.
static void draw_play_screen() {
  door_cls();
  draw_play_header();
  show_wager();
  show_time_left();
  show_prompt(PROMPT_SESSION);
}

void change_bet() {
  show_prompt(PROMPT_CLEAR);
  door_color(31);
  door_gotoxy(9, 22);
  door_printf("Amount to Wager : minimum %d, maximum %d, [%d] ",
              play_state.min_bet, play_state.max_bet, play_state.default_wager);
  door_color(37);
  char text[3];
  door_getline(40, 2, text, GETLINE_DIGITS);
  int n = std::atoi(text);
  int wager = n == 0 ? play_state.default_wager : n;
  if (wager < play_state.min_bet)
    wager = play_state.min_bet;
  else if (wager > play_state.max_bet)
    wager = play_state.max_bet;
  play_state.wager = (uint16_t)wager;
  play_state.default_wager = (uint16_t)wager;
  show_prompt(PROMPT_CLEAR);
}

// The closing message on row 22, by the sign of the session's result.
static void show_session_result() {
  long profit = play_state.session_profit;
  int fake = play_state.fake_mode;
  if (profit > 0) {
    door_color(32);
    door_gotoxy(1, 22);
    if (fake)
      door_printf(
          "%s",
          center_text(80,
                      "You have made a FAKE (shame) profit of %ld minutes. "
                      "Press A Key.",
                      profit));
    else
      door_printf("%s",
                  center_text(80,
                              "During this session you made a profit of %ld "
                              "minutes. Press A Key.",
                              profit));
  } else if (profit == 0) {
    door_color(33);
    door_gotoxy(1, 22);
    door_printf(
        "%s",
        center_text(80, fake ? "During this FAKED session you broke even. "
                               "Press Any Key."
                             : "During this session you broke even. Press Any "
                               "Key."));
  } else {
    door_color(31);
    door_gotoxy(1, 22);
    if (fake)
      door_printf(
          "%s", center_text(80,
                            "You have made a FAKE (lucky) loss of %ld minutes. "
                            "Press A Key.",
                            -profit));
    else
      door_printf(
          "%s",
          center_text(80,
                      "During this session you made a loss of %ld minutes. "
                      "Press A Key.",
                      -profit));
  }
}

// Acts on a session key other than Q.
static void session_dispatch(uint8_t key) {
  switch (key) {
    case 'P':
      play_hand();
      break;
    case 'C':
      change_bet();
      break;
    case 'S':
      show_top_scores();
      break;
    case 'T':
      show_statistics();
      break;
    case 'O':
      show_odds(play_state.game_type);
      break;
    default:
      break;
  }
}

// After a hand the cards stay and only row 22 is cleared; after the other
// keys the play screen is drawn again.
static void redraw_after(uint8_t key) {
  if (key == 'P') {
    show_prompt(PROMPT_CLEAR);
  } else {
    door_cls();
    draw_play_header();
    show_wager();
  }
  show_time_left();
  show_prompt(PROMPT_SESSION);
}

void play_session() {
  draw_play_screen();
  // After a chat the play screen is drawn again, without the cards.
  for (uint8_t key =
           wait_for_choice(SESSION_KEYS, PROMPT_SESSION, draw_play_screen);
       key != 'Q';
       key = wait_for_choice(SESSION_KEYS, PROMPT_SESSION, draw_play_screen)) {
    session_dispatch(key);
    redraw_after(key);
  }
  show_prompt(PROMPT_CLEAR);
  if (play_state.session_hands == 0) return;  // nothing to tell or record

  // The result is recorded while the caller reads the closing message: a
  // hang-up or time-out during that last key wait can no longer keep the
  // session out of the score tables.  A helper does the saving, so the
  // caller's next key never waits for the disk or for other nodes' saves;
  // it is handed the session before the message goes out, so a session the
  // caller saw closed is saved whatever ends the door after that.
  update_after_session_in_background();
  show_session_result();
  door_flush();
  uint8_t key = 0;
  door_getkey(&key);
}
