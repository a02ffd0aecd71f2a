// Program flow and screens: the identity texts, the play settings and
// session counters that every subsystem reads, the start-up sequence, the
// main menu, the play options and the information and score screens.
#pragma once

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
