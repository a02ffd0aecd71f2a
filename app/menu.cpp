// The main menu: its screen, the key wait with the sysop's chat requests
// and time warnings, the key dispatch and the quit question.  The screens
// it opens and the session it starts belong to their own files.
#include <cstring>

#include "app/app.h"
#include "app/screens.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "poker/poker.h"
#include "records/records.h"

const char MENU_KEYS[] = "QPTMSOI1234ABCDF";
// The same with the league screen's L, for a BBS that is in a league.
const char MENU_KEYS_LEAGUE[] = "QPTMSOI1234ABCDFL";

uint8_t upper_key(uint8_t key) {
  return key >= 'a' && key <= 'z' ? (uint8_t)(key - 'a' + 'A') : key;
}

uint8_t read_choice(const char* accepted) {
  uint8_t key = 0;
  for (;;) {
    door_getkey(&key);
    key = upper_key(key);
    // strchr also finds the terminating null of accepted, so without the zero test a read that
    // gave no key would count as a valid answer.
    if (key != 0 && std::strchr(accepted, key) != nullptr) return key;
  }
}

// One option row: the letter after 14 spaces, the cyan separator, the text.
static void option_row(int color, char letter) {
  door_color(color);
  door_printf("              %c", letter);
  door_color(36);
  door_printf(" : ");
  // The row's colour is left set for the text that the caller prints next.
  door_color(color);
}

void draw_main_menu() {
  door_color(32);
  door_printf("\n\r%s\n\r", center_text(80, "%s -=- %s V%s", id_maker,
                                        id_product, id_version));
  door_printf("\n\r\n\r");
  option_row(33, 'P');
  door_printf("Play A Session\n\r");
  option_row(34, 'O');
  door_printf("About %s\n\r", id_product);
  option_row(34, 'I');
  door_printf("Instructions\n\r");
  option_row(34, 'S');
  door_printf("Top Scores\n\r");
  // The league's line only when the BBS is in one (the rows below move
  // down by one into the free row above the prompt).
  if (league_configured()) {
    option_row(34, 'L');
    door_printf("League Scores\n\r");
  }
  option_row(34, 'T');
  door_printf("Game Statistics\n\r");
  option_row(34, 'M');
  door_printf("Card Mode = ");
  door_color(36);
  door_printf("%s", play_state.card_mode == 1 ? "Special" : "Normal");
  if (play_state.fake_allowed) {
    door_printf("\n\r");
    option_row(34, 'F');
    door_printf("Fake Mode = ");
    door_color(36);
    door_printf("%s", play_state.fake_mode ? "ON\n\r" : "OFF\n\r");
  } else {
    door_printf("\n\r\n\r");
  }
  option_row(34, 'Q');
  door_printf("Quit %s\n\r\n\r", id_product);
  door_color(37);
  door_printf(
      "          Choose Game Type To Play                View Odds For Game "
      "Type\n\r\n\r");
  for (int i = 0; i < 4; i++) {
    int color = i == play_state.game_type ? 33 : 32;
    door_color(color);
    door_printf("              %d", i + 1);
    door_color(36);
    door_printf(" : ");
    door_color(color);
    door_printf("%-15s    ", game_type_names[i]);
    door_printf("                %c", 'A' + i);
    door_color(36);
    door_printf(" : ");
    door_color(color);
    door_printf("%-15s\n\r", game_type_names[i]);
  }
  door_printf("\n\r");
  draw_card_back(56, 5);
  door_color(40);
}

// "Really Quit" on row 22; 1 when the caller answers Y (Enter means no).
static int confirm_quit() {
  door_color(31);
  door_gotoxy(1, 22);
  door_printf("%s", center_text(80, "Really Quit %s [y/N] : ", id_product));
  return read_choice("YN\r") == 'Y';
}

uint8_t menu_dispatch(uint8_t key) {
  switch (key) {
    case '1':
    case '2':
    case '3':
    case '4':
      play_state.game_type = (uint16_t)(key - '1');
      break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      show_odds(key - 'A');
      break;
    case 'F':
      if (!play_state.fake_allowed) break;
      if (play_state.fake_mode)
        play_state.fake_mode = 0;
      else if (play_state.fake_explained)
        play_state.fake_mode = 1;
      else
        explain_fake_mode();
      break;
    case 'M':
      if (play_state.card_mode == 1)
        play_state.card_mode = 0;
      else if (play_state.card_explained)
        play_state.card_mode = 1;
      else
        explain_card_mode();
      break;
    case 'I':
      show_instructions();
      break;
    case 'O':
      show_about();
      break;
    case 'P':
      game_deck.count = 0;
      play_session();
      play_state.session_hands = 0;
      play_state.session_profit = 0;
      break;
    case 'Q':
      if (!confirm_quit()) key = 0;
      break;
    case 'S':
      show_top_scores();
      break;
    case 'T':
      show_statistics();
      break;
    case 'L':
      if (league_configured()) show_league_scores();
      break;
    default:
      break;
  }
  return key;
}

uint8_t wait_for_choice(const char* keys, int16_t prompt_kind,
                        void (*redraw)()) {
  uint8_t key = 0;
  // Lets a sysop key end the read below, so the loop comes round and notices a chat request. The
  // switch is off during the chat and again on return.
  door_ctl(255, CTL_RETURN_ON_SYSOP_KEY);
  // The zero test comes first because strchr would match key 0 with the end of the string.
  while (key == 0 || std::strchr(keys, key) == nullptr) {
    if (door_ctl(DOOR_CTL_QUERY, CTL_CHAT_REQUESTED)) {
      door_ctl(0, CTL_RETURN_ON_SYSOP_KEY);
      sysop_chat();
      door_ctl(255, CTL_RETURN_ON_SYSOP_KEY);
      redraw();
    }
    update_saves_tick();
    warn_time_left(prompt_kind);
    door_getkey(&key);
    key = upper_key(key);
  }
  door_ctl(0, CTL_RETURN_ON_SYSOP_KEY);
  return key;
}

// After a chat the menu is drawn again on a cleared screen.
static void redraw_menu() {
  door_cls();
  draw_main_menu();
}

void main_menu() {
  uint8_t key = 0;
  do {
    // An F that does nothing (fake play switched off) leaves the screen alone.
    if (!(key == 'F' && !play_state.fake_allowed)) {
      door_cls();
      draw_main_menu();
      show_prompt(PROMPT_MENU);
    }
    const char* keys = league_configured() ? MENU_KEYS_LEAGUE : MENU_KEYS;
    key = menu_dispatch(wait_for_choice(keys, PROMPT_MENU, redraw_menu));
  } while (key != 'Q');
}
