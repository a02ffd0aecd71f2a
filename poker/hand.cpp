// One hand from wager to payout: the five-minute guard, the wager taken,
// the deal, the hold loop, the draw, a royal flush recorded in the game
// data, the Double Up game and the settling of the caller's time.  The
// session loop around it and the card pictures belong to others.

#include "app/app.h"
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

// Takes the card at the deal position into position p and advances.
static void deal_into(Hand& hand, int p) {
  hand.values[p] = game_deck.values[current.deal];
  hand.suits[p] = game_deck.suits[current.deal];
  current.deal++;
}

static void draw_hand_card(int p) {
  draw_card(card_column(p), PLAY_ROW_CARDS, current.hand.values[p],
            current.hand.suits[p]);
}

// A message centred on row 22 in a colour.
static void row_message(int color, const char* text) {
  door_color(color);
  door_gotoxy(1, PLAY_ROW_PROMPT);
  door_printf("%s", center_text(80, "%s", text));
}

static void evaluate_and_show() {
  current.rank = evaluate_hand(&current.hand, play_state.game_type);
  show_hand_result(current.rank);
}

// The wager can be played only with five minutes left after it (fake play
// risks no time).  Returns 1 after showing the refusal.
static int refuse_short_time() {
  if (play_state.fake_mode || minutes_left() - play_state.wager >= 5) return 0;
  row_message(31,
              "You must have five minutes remaining after your bet.  Press "
              "Any Key.");
  uint8_t key = 0;
  door_getkey(&key);
  return 1;
}

// Digits 1 to 5 hold and release cards until D or CR.
static void hold_cards() {
  for (;;) {
    show_prompt(PROMPT_HOLD);
    uint8_t key = read_choice("12345D\r");
    show_prompt(PROMPT_CLEAR);
    if (key == 'D' || key == '\r') return;
    int p = key - '0';
    door_color(33);
    door_gotoxy(holding_column(p), PLAY_ROW_HOLDING);
    current.held[p] = !current.held[p];
    door_printf("%s", current.held[p] ? "HOLDING" : "       ");
  }
}

// Every card not held vanishes first, then the replacements come in
// position order from the following deck positions.
static void draw_replacements() {
  for (int p = 1; p <= 5; p++)
    if (!current.held[p]) erase_card(card_column(p), PLAY_ROW_CARDS);
  for (int p = 1; p <= 5; p++) {
    if (current.held[p]) continue;
    deal_into(current.hand, p);
    draw_hand_card(p);
  }
}

int32_t play_double_up(int32_t win) {
  show_prompt(PROMPT_CLEAR);
  row_message(31, "Would You like to try and Double your winnings [y/N]");
  if (read_choice("YN\r") != 'Y') return win;

  static const int cleared_rows[] = {PLAY_ROW_HOLDING, PLAY_ROW_RESULT,
                                     PLAY_ROW_WAGER};
  for (int row : cleared_rows) {
    door_gotoxy(1, row);
    door_clreol();
  }
  // Position 1 is the dealer's card, face up; the caller's four lie face
  // down over the hand, which stays in memory.
  Hand cards = {};
  for (int p = 1; p <= 5; p++) {
    deal_into(cards, p);
    if (p == 1) {
      draw_card(card_column(1), PLAY_ROW_CARDS, cards.values[1],
                cards.suits[1]);
    } else {
      draw_card_back(card_column(p), PLAY_ROW_CARDS);
      door_color(40);
    }
  }
  door_color(40);
  show_prompt(PROMPT_CLEAR);
  door_gotoxy(1, PLAY_ROW_PROMPT);  // here the cursor moves before the colour
  door_color(31);
  door_printf("%s", center_text(80, "%s",
                                "Choose a card with a higher value, ACE's are "
                                "high, (2-5)"));
  int k = read_choice("2345") - '0';
  erase_card(card_column(k), PLAY_ROW_CARDS);
  draw_card(card_column(k), PLAY_ROW_CARDS, cards.values[k], cards.suits[k]);

  // Aces count high; suits do not count.
  int mine = cards.values[k] == VALUE_ACE ? 14 : cards.values[k];
  int dealers = cards.values[1] == VALUE_ACE ? 14 : cards.values[1];
  door_gotoxy(1, PLAY_ROW_RESULT);
  door_clreol();
  door_gotoxy(1, PLAY_ROW_RESULT);
  if (mine < dealers) {
    door_color(31);
    door_printf("%s", center_text(80,
                                  "Dealers card beats yours.  You Lose.  "
                                  "Press Any Key"));
    win = 0;
  } else if (mine == dealers) {
    door_color(33);
    door_printf("%s", center_text(80,
                                  "Cards are equal, Standoff.  Press Any "
                                  "Key"));
  } else {
    door_color(32);
    door_printf("%s", center_text(80,
                                  "Your card is higher.  You Win Double.  "
                                  "Press Any Key"));
    win *= 2;
  }
  uint8_t key = 0;
  door_getkey(&key);

  for (int p = 1; p <= 5; p++) {
    draw_hand_card(p);
    if (current.held[p]) {
      door_gotoxy(holding_column(p), PLAY_ROW_HOLDING);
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
  door_cls();
  draw_play_header();
  show_wager();
  show_time_left();
  show_prompt(PROMPT_CLEAR);
  if (refuse_short_time()) return;

  // Shuffled before the wager is taken: should the random source fail,
  // the caller's minutes go back to the BBS without it.
  shuffle_deck(&game_deck, play_state.game_type);
  // The wager counts against the session from the deal on, as it does
  // against the caller's time: a run that ends inside the hand enters the
  // tables with it lost.
  play_state.session_hands++;
  play_state.session_profit -= (int32_t)play_state.wager;
  if (!play_state.fake_mode) adjust_time_left(-60 * (int32_t)play_state.wager);
  show_time_left();
  for (int p = 1; p <= 5; p++) {
    deal_into(current.hand, p);
    draw_hand_card(p);
  }
  evaluate_and_show();  // what the deal makes; it pays nothing

  hold_cards();
  draw_replacements();
  evaluate_and_show();  // the rank that pays
  if (current.rank == HAND_ROYAL_FLUSH) update_royal_flush();

  int32_t win = (int32_t)pay_multiplier(play_state.game_type, current.rank) *
                (int32_t)play_state.wager;
  show_winnings(win);
  if (play_state.game_type == GAME_DOUBLE_UP && win != 0)
    win = play_double_up(win);

  if (!play_state.fake_mode) adjust_time_left(60 * win);
  show_time_left();
  play_state.session_profit += win;
}
