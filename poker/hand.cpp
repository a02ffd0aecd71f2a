// One hand from wager to payout: the five-minute guard, the wager taken,
// the deal, the hold loop, the draw, a royal flush recorded in the game
// data, the Double Up game and the settling of the caller's time.
#include <cstring>

#include "app/app.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "poker/poker.h"
#include "records/records.h"

// The hand being played: kept here so that the Double Up game can show it
// again.  Every hand starts from a cleared copy.
struct HandState {
  int deal;         // next deck position to deal
  Hand hand;        // positions 1 to 5
  uint8_t held[6];  // held[p] is 1 while card p is held
  uint8_t rank;     // the category as last evaluated
};
static HandState current;

// Takes the card at the deal position into hand position p and advances.
static void deal_into(Hand& hand, int p) {
  hand.values[p] = game_deck.values[current.deal];
  hand.suits[p] = game_deck.suits[current.deal];
  current.deal++;
}

static uint8_t wait_for(const char* accepted) {
  uint8_t key = 0;
  for (;;) {
    door_getkey(&key);
    key = upper_key(key);
    if (key != 0 && std::strchr(accepted, key) != nullptr) return key;
  }
}

int32_t play_double_up(int32_t win) {
  show_prompt(3);
  door_color(31);
  door_gotoxy(1, 22);
  door_printf(
      "%s",
      center_text(80, "Would You like to try and Double your winnings [y/N]"));
  if (wait_for("YN\r") != 'Y') return win;

  static const int cleared_rows[] = {PLAY_ROW_HOLDING, PLAY_ROW_RESULT,
                                     PLAY_ROW_WAGER};
  for (int row : cleared_rows) {
    door_gotoxy(1, row);
    door_clreol();
  }
  Hand cards = {};
  for (int p = 1; p <= 5; p++) {
    deal_into(cards, p);
    if (p == 1) {
      draw_card(card_column(1), PLAY_ROW_CARDS, cards.values[1],
                cards.suits[1]);
    } else {
      draw_card_back(card_column(p), 6);
      door_color(40);
    }
  }
  door_color(40);
  show_prompt(3);
  door_gotoxy(1, 22);
  door_color(31);
  door_printf(
      "%s",
      center_text(80,
                  "Choose a card with a higher value, ACE's are high, (2-5)"));
  int k = wait_for("2345") - '0';
  erase_card(card_column(k), 6);
  draw_card(card_column(k), 6, cards.values[k], cards.suits[k]);

  int mine = cards.values[k] == VALUE_ACE ? 14 : cards.values[k];
  int dealers = cards.values[1] == VALUE_ACE ? 14 : cards.values[1];
  door_gotoxy(1, 17);
  door_clreol();
  door_gotoxy(1, 17);
  if (mine < dealers) {
    door_color(31);
    door_printf(
        "%s",
        center_text(80, "Dealers card beats yours.  You Lose.  Press Any Key"));
    win = 0;
  } else if (mine == dealers) {
    door_color(33);
    door_printf("%s",
                center_text(80, "Cards are equal, Standoff.  Press Any Key"));
  } else {
    door_color(32);
    door_printf(
        "%s", center_text(
                  80, "Your card is higher.  You Win Double.  Press Any Key"));
    win *= 2;
  }
  uint8_t key = 0;
  door_getkey(&key);

  for (int p = 1; p <= 5; p++) {
    draw_card(card_column(p), 6, current.hand.values[p], current.hand.suits[p]);
    if (current.held[p]) {
      door_gotoxy(holding_column(p), 13);
      door_color(33);
      door_printf("HOLDING");
    }
  }
  show_hand_result(current.rank);
  show_winnings(win);
  return win;
}

void play_hand() {
  current = HandState{};
  Hand& hand = current.hand;
  uint8_t* held = current.held;

  door_cls();
  draw_play_header();
  show_wager();
  show_time_left();
  show_prompt(3);

  if (!play_state.fake_mode && minutes_left() - play_state.wager < 5) {
    door_color(31);
    door_gotoxy(1, 22);
    door_printf(
        "%s",
        center_text(80,
                    "You must have five minutes remaining after your bet.  "
                    "Press Any Key."));
    uint8_t key = 0;
    door_getkey(&key);
    return;
  }

  play_state.session_hands++;
  if (!play_state.fake_mode) adjust_time_left(-60 * (int32_t)play_state.wager);
  show_time_left();
  shuffle_deck(&game_deck, play_state.game_type);
  for (int p = 1; p <= 5; p++) {
    deal_into(hand, p);
    draw_card(card_column(p), 6, hand.values[p], hand.suits[p]);
  }
  current.rank = evaluate_hand(&hand, play_state.game_type);
  show_hand_result(current.rank);

  for (;;) {
    show_prompt(2);
    uint8_t key = wait_for("12345D\r");
    show_prompt(3);
    if (key == 'D' || key == '\r') break;
    int p = key - '0';
    door_color(33);
    door_gotoxy(holding_column(p), 13);
    if (held[p]) {
      door_printf("       ");
      held[p] = 0;
    } else {
      door_printf("HOLDING");
      held[p] = 1;
    }
  }

  for (int p = 1; p <= 5; p++)
    if (!held[p]) erase_card(card_column(p), 6);
  for (int p = 1; p <= 5; p++) {
    if (held[p]) continue;
    deal_into(hand, p);
    draw_card(card_column(p), 6, hand.values[p], hand.suits[p]);
  }
  current.rank = evaluate_hand(&hand, play_state.game_type);
  show_hand_result(current.rank);

  if (current.rank == HAND_ROYAL_FLUSH) update_royal_flush();

  int32_t win = (int32_t)pay_multiplier(play_state.game_type, current.rank) *
                (int32_t)play_state.wager;
  show_winnings(win);
  if (play_state.game_type == GAME_DOUBLE_UP && win != 0)
    win = play_double_up(win);

  if (!play_state.fake_mode) adjust_time_left(60 * win);
  show_time_left();
  play_state.session_profit += win - (int32_t)play_state.wager;
}
