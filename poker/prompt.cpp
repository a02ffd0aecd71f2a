// The prompt and message row (row 22) shared by the main menu, the session,
// the hold loop and the time warnings.  Only draws; reading the answer is
// left to the caller.
#include "door/door.h"
#include "poker/poker.h"

void show_prompt(int16_t kind) {
  door_color(31);
  door_color(40);
  switch (kind) {
    case PROMPT_SESSION:
      door_gotoxy(1, PLAY_ROW_PROMPT);
      door_printf("%s", center_text(80,
                                    "(P)lay, (C)hange Bet, (S)cores, (T)Stats, "
                                    "(O)dds, (Q)uit : "));
      break;
    case PROMPT_HOLD:
      door_gotoxy(20, PLAY_ROW_PROMPT);
      door_printf("%s", center_text(40, "(1-5) Hold Card, (D)raw : "));
      break;
    case PROMPT_CLEAR:
      door_gotoxy(1, PLAY_ROW_PROMPT);
      door_clreol();
      break;
    case PROMPT_MENU:
      door_gotoxy(20, PLAY_ROW_PROMPT);
      door_printf("%s", center_text(40, "Please choose an option : "));
      break;
    default:
      break;
  }
}
