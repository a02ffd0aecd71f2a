// The two play options the caller switches at the main menu, fake mode and
// card mode: the once-per-run explanation screens and their yes/no question.
// Switching an option that has already been explained is the menu's job.
#include "app/app.h"
#include "door/door.h"

// Reads keys until Y, N or Enter; 1 for Y.  Enter means no here.
static int ask_yes_no_default_no() {
  return read_choice("YN\r") == 'Y';
}

void explain_fake_mode() {
  door_cls();
  door_printf("\n\r\n\r");
  door_color(36);
  door_printf(
      "You have chosen to turn on Fake Mode, here is some information about "
      "what\n\r");
  door_printf("Fake Mode is and how it will affect your game.\n\r\n\r");
  door_color(37);
  door_printf(
      "Fake Mode is a way of playing %s when you do not want to bet "
      "valuable\n\r",
      id_product);
  door_printf(
      "BBS time.  When playing in Fake Mode, no time will be deducted from you "
      "when\n\r");
  door_printf(
      "you play a hand, and no time will be given to you if you win.  We will "
      "still\n\r");
  door_printf("keep a track of your profits.\n\r\n\r");
  door_printf(
      "Also in Fake Mode, you will not be able to achieve the Highest or "
      "Lowest\n\r");
  door_printf(
      "'Top Score of All Time' ranking, and any High Score Table entries you "
      "achieve\n\r");
  door_printf("will have an 'F-' printed next to them.\n\r\n\r");
  door_color(31);
  door_printf("Are you still sure you want to use Fake Mode [yes/No] ");
  if (ask_yes_no_default_no()) play_state.fake_mode = 1;
  play_state.fake_explained = 1;
}

void explain_card_mode() {
  door_cls();
  door_printf("\n\r\n\r");
  door_color(36);
  door_printf("You have chosen the Card Mode option, the are two types\n\r");
  door_printf("of cards in %s\n\r\n\r", id_product);
  door_color(34);
  door_printf("Normal Mode : ");
  door_color(37);
  door_printf("In normal mode, the cards have the Heart, Diamond, Spade,\n\r");
  door_printf("and Club symbols on them.\n\r");
  door_color(34);
  door_printf("Special Mode : ");
  door_color(37);
  door_printf("In special mode the proper card symbols will not be used\n\r");
  door_printf(
      "instead they will be replaced with non-standard characters that\n\r");
  door_printf("are more friendly to some terminal programs.\n\r");
  door_printf(
      "If your terminal program does not like the normal characters used\n\r");
  door_printf("then use this option.\n\r\n\r");
  door_color(31);
  door_printf("Are you still sure you want to use Special Cards [yes/No] ");
  if (ask_yes_no_default_no()) play_state.card_mode = 1;
  play_state.card_explained = 1;
}
