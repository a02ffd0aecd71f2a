// Predicts what the door deals under DEAL CLASSIC: the same generator,
// seeded from the frozen start time, and the same shuffle of the same
// deck, replayed here hand by hand, so a test knows every dealt and drawn
// card before the door shows them.  Hands are ranked by the reference
// rules (tests/poker/reference_eval.h) and paid by the table written out
// below, never by the door's own evaluation or pay table.  Also reads cards
// back from the caller's rebuilt screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "e2e/door_run.h"
#include "poker/poker.h"
#include "poker/reference_eval.h"
#include "records/records.h"

namespace e2e {

// What each category pays, in wagers, by game style (rows Draw Poker,
// Double Up, Wild Poker, Deuces Wild), written out here rather than taken
// from the door, so that a payout fault shows.  Columns: nothing, jacks
// or better, two pair, three of a kind, straight, flush, full house, four
// of a kind, straight flush, five of a kind, royal flush with a wild card,
// four deuces, royal flush.
constexpr int PAYS[4][13] = {
    {0, 1, 2, 3, 4, 5, 6, 25, 50, 0, 0, 0, 250},
    {0, 1, 2, 3, 4, 5, 6, 25, 50, 0, 0, 0, 250},
    {0, 0, 1, 2, 3, 5, 6, 25, 50, 100, 0, 0, 500},
    {0, 0, 0, 1, 2, 2, 3, 4, 10, 15, 25, 200, 250},
};
inline int pays(uint16_t game, uint8_t rank) {
  return PAYS[game][rank];
}

// A hand as the door plays it: the five dealt cards, and the final cards
// after replacing the unheld ones (bit p-1 of held set: card p kept).
struct PlayedHand {
  Hand dealt;
  Hand final;
  int next;  // first deck position after the replacements
  uint8_t dealt_rank;
  uint8_t final_rank;
};

class DeckModel {
 public:
  DeckModel(uint16_t seed, uint16_t game) : game_(game) {
    seed_random(seed);
    deck_ = Deck{};
  }
  // The next hand's shuffle, then the deal and draw for a hold pattern.
  PlayedHand play(unsigned held) {
    shuffle_deck(&deck_, game_);
    return replay(held);
  }
  // The deal and draw of the current shuffle for another hold pattern.
  PlayedHand replay(unsigned held) const {
    PlayedHand h = {};
    int at = 0;
    for (int p = 1; p <= 5; p++) {
      h.dealt.values[p] = deck_.values[at];
      h.dealt.suits[p] = deck_.suits[at];
      at++;
    }
    h.final = h.dealt;
    for (int p = 1; p <= 5; p++) {
      if (held & (1u << (p - 1))) continue;
      h.final.values[p] = deck_.values[at];
      h.final.suits[p] = deck_.suits[at];
      at++;
    }
    h.next = at;
    h.dealt_rank = reference::evaluate(&h.dealt, game_);
    h.final_rank = reference::evaluate(&h.final, game_);
    return h;
  }
  const Deck& deck() const { return deck_; }
  // A new session: the deck is built afresh for the game type at its first
  // shuffle; the generator runs on.
  void new_session(uint16_t game) {
    game_ = game;
    deck_ = Deck{};
  }

 private:
  uint16_t game_;
  Deck deck_;
};

// The corner label and suit letter the card picture shows.
inline std::string card_label(uint8_t value) {
  switch (value) {
    case 1:
      return "A ";
    case 10:
      return "10";
    case 11:
      return "J ";
    case 12:
      return "Q ";
    case 13:
      return "K ";
    case 14:
      return "JO";
    case 15:
      return "2 ";
    default:
      return std::string(1, static_cast<char>('0' + value)) + " ";
  }
}
inline std::string suit_letter(uint8_t suit) {
  switch (suit) {
    case 1:
      return "H";
    case 2:
      return "D";
    case 3:
      return "S";
    case 4:
      return "C";
    default:
      return " ";
  }
}
inline std::string card_name(uint8_t value, uint8_t suit) {
  return card_label(value) + suit_letter(suit);
}
// The card shown with its top-left corner at column col, row 6.
inline std::string card_on_screen(const Screen& s, int col) {
  return s.cell_text(col + 1, 7) + s.cell_text(col + 2, 7) +
         s.cell_text(col + 1, 8);
}
inline std::string hand_text(const Hand& h) {
  std::string out;
  for (int p = 1; p <= 5; p++)
    out += (p > 1 ? " " : "") + card_name(h.values[p], h.suits[p]);
  return out;
}
inline std::string screen_hand(const Screen& s) {
  std::string out;
  for (int p = 1; p <= 5; p++)
    out += (p > 1 ? " " : "") + card_on_screen(s, 13 * p - 4);
  return out;
}

// The card a picture shows ("A H", "10D", "JO "), as the deck of the game
// type holds it (a two of Deuces Wild is value 15).  False for anything
// that is no card of that deck.
inline bool parse_card(const std::string& shown, uint16_t game, Card* out) {
  if (shown.size() != 3) return false;
  static const char* const labels[] = {"A ", "2 ", "3 ", "4 ", "5 ", "6 ", "7 ",
                                       "8 ", "9 ", "10", "J ", "Q ", "K "};
  const std::string label = shown.substr(0, 2);
  if (label == "JO" && shown[2] == ' ' && game == GAME_WILD_POKER) {
    *out = {VALUE_JOKER, SUIT_JOKER};
    return true;
  }
  static const char suits[] = "HDSC";
  const char* suit = std::strchr(suits, shown[2]);
  if (shown[2] == '\0' || suit == nullptr) return false;
  for (uint8_t v = 1; v <= 13; v++) {
    if (label != labels[v - 1]) continue;
    uint8_t stored = v == 2 && game == GAME_DEUCES_WILD ? VALUE_WILD_DEUCE : v;
    *out = {stored, static_cast<uint8_t>(suit - suits + 1)};
    return true;
  }
  return false;
}

// The hold keys for a pattern, e.g. "13" for cards 1 and 3.
inline std::string hold_keys(unsigned held) {
  std::string keys;
  for (int p = 1; p <= 5; p++)
    if (held & (1u << (p - 1))) keys += static_cast<char>('0' + p);
  return keys;
}

// The shared data file as the door left it in the run's directory.
inline GameData read_game_data(const DoorRun& run) {
  GameData data = {};
  std::string bytes = run.read_file("HOLDDRAW.DAT");
  EXPECT_EQ(bytes.size(), sizeof data);
  if (bytes.size() == sizeof data)
    std::memcpy(&data, bytes.data(), sizeof data);
  return data;
}

}  // namespace e2e
