// Program flow and screens: the identity texts, the play settings and
// session counters that every subsystem reads, the start-up sequence, the
// main menu, the play options and the information and score screens.
#pragma once

#include <cstddef>
#include <cstdint>

/* state.cpp: the shared play state and identity texts */

struct PlayState {
  uint8_t fake_allowed;    // 1 unless the configuration switches fake play off
  uint8_t fake_mode;       // play without risking time
  uint8_t fake_explained;  // the fake-mode explanation has been shown
  uint8_t card_mode;       // 0 normal card pictures, 1 special
  uint8_t card_explained;  // the card-mode explanation has been shown
  int16_t min_bet;         // minutes, 1 to 100
  int16_t max_bet;         // minutes, 1 to 100
  uint16_t game_type;      // GameType
  uint16_t wager;          // minutes
  uint16_t default_wager;  // minutes
  uint16_t session_hands;  // hands dealt in the session
  int32_t session_profit;  // minutes won (negative: lost) in the session
};

extern PlayState play_state;

// The program's name texts, filled by init_identity_strings.
extern char id_product[51];
extern char id_version[11];
extern char id_maker[28];
extern char id_credit1[14];
extern char id_credit2[11];

// Puts play_state back as at program start (fake_allowed 1, the rest 0).
void play_state_reset();

/* identity.cpp: the identity texts as a guarded table of numbers */

// Fills id_product, id_version, id_maker, id_credit1 and id_credit2 from
// the built-in table; a table that fails its check is a fatal error.
void init_identity_strings();
// Decodes a table of count numbers into the five identity texts, whose
// lengths are fixed.  Returns 0, or 1 (texts untouched) when the table's
// checksum is not expected_sum or count is not the sum of the lengths.
int decode_identity_table(const uint32_t* table, int count,
                          uint32_t expected_sum);
// The checksum over a table of numbers.
uint32_t identity_checksum(const uint32_t* table, int count);
// The built-in table and its checksum (tests check the pair).
extern const uint32_t identity_table[];
extern const int identity_table_count;
extern const uint32_t identity_table_sum;

/* menu.cpp: the main menu */

// The sixteen keys that end the menu's wait.
extern const char MENU_KEYS[];
// Those and L (League Scores), when a league is configured.
extern const char MENU_KEYS_LEAGUE[];
// A key as compared by the menus: a to z turned to A to Z.
uint8_t upper_key(uint8_t key);
// Reads keys until one of accepted comes (compared upper-cased; others are
// ignored without a sound) and returns it upper-cased.
uint8_t read_choice(const char* accepted);
// Waits for one of keys (upper-cased), as the main menu and the session
// prompt do: a requested sysop chat runs first and redraw() draws the
// screen again after it, a due time warning is shown with prompt_kind,
// and a sysop function key only ends the key read, not the wait.
uint8_t wait_for_choice(const char* keys, int16_t prompt_kind,
                        void (*redraw)());
// Draws the menu screen on a cleared screen; ends on a black background.
void draw_main_menu();
// Acts on one menu key; returns the key, which is Q only when the caller
// confirmed the quit question.
uint8_t menu_dispatch(uint8_t key);
// The menu loop; returns once the caller has confirmed Q.
void main_menu();

/* options.cpp: fake mode and card mode */

// The explanation shown the first time the caller asks for the option,
// ending in a yes/no question: marks it explained and, on Y, switches the
// option on.
void explain_fake_mode();
void explain_card_mode();

/* startup.cpp: the start-up sequence */

// Runs start-up in order and then the menu loop; leaves only through
// door_exit or log_error.
[[noreturn]] void door_main();
// Asks a caller without ANSI whether to use it anyway; N leaves the door.
void ansi_check();
// The status line's banner "<product> V<version>, <credit1> <credit2>, by
// <maker>", cut to out_len; returns the length it wants (snprintf).
int format_status_banner(char* out, size_t out_len);
