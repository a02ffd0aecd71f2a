// A plain, slow ranking of five cards that follows the hand rules step by
// step (every completion of the wild cards tried for straights), kept as
// the oracle for the door's fast evaluate_hand in tests and benchmarks.
#pragma once

#include <cstdint>

#include "poker/poker.h"

namespace reference {

// Insertion sort; suit, when given, is swapped in step with v so that suit[i] stays the suit of
// v[i]. It may be null, as for a trial completion, where only the values count.
inline void sort_ascending(uint8_t* v, uint8_t* suit, int n) {
  for (int i = 1; i < n; ++i) {
    for (int j = i; j > 0 && v[j - 1] > v[j]; --j) {
      uint8_t t = v[j];
      v[j] = v[j - 1];
      v[j - 1] = t;
      if (suit) {
        t = suit[j];
        suit[j] = suit[j - 1];
        suit[j - 1] = t;
      }
    }
  }
}

// Tests one completion of five values against the two straight rules.
inline void test_completion(const uint8_t* values, int* straight_low) {
  // Sorts a copy, since the caller is still stepping through values.
  uint8_t c[5];
  for (int i = 0; i < 5; ++i) c[i] = values[i];
  sort_ascending(c, nullptr, 5);
  bool consecutive = true;
  for (int i = 1; i < 5; ++i) {
    if (c[i] != c[i - 1] + 1) consecutive = false;
  }
  if (consecutive && c[0] > *straight_low) *straight_low = c[0];
  // The ace is 1, so ten to ace is not consecutive and is recorded as low 10. A consecutive run
  // starts at 9 at most (9 to 13), so 10 always means ace high.
  if (c[0] == 1 && c[1] == 10 && c[2] == 11 && c[3] == 12 && c[4] == 13) {
    *straight_low = 10;
  }
}

// Gives each remaining wild card every value 1 to 13 in turn.
inline void complete(uint8_t* values, int filled, int* straight_low) {
  if (filled == 5) {
    test_completion(values, straight_low);
    return;
  }
  for (uint8_t v = 1; v <= 13; ++v) {
    values[filled] = v;
    complete(values, filled + 1, straight_low);
  }
}

inline HandRank evaluate(const Hand* hand, uint16_t game) {
  const bool deuces = game == GAME_DEUCES_WILD;
  uint8_t s[5], t[5];
  int n = 0, w = 0;
  for (int p = 1; p <= 5; ++p) {
    uint8_t v = hand->values[p];
    if (deuces && v == 15) v = 14;
    if (v == 14) {
      ++w;
    } else {
      s[n] = v;
      t[n] = hand->suits[p];
      ++n;
    }
  }
  sort_ascending(s, t, n);
  // Wild cards take no part: a flush only needs the natural cards to agree, and a lone natural
  // card passes.
  bool flush = true;
  for (int i = 1; i < n; ++i) {
    if (t[i] != t[0]) flush = false;
  }

  if (deuces && w == 4) return HAND_FOUR_DEUCES;
  if (deuces && w == 3) {
    if (flush && (s[0] >= 10 || (s[0] == 1 && s[1] >= 10))) {
      return HAND_ROYAL_FLUSH_WITH_WILD;
    }
    if (s[0] == s[1]) return HAND_FIVE_OF_A_KIND;
    // Two values fit in one run of five when they are at most 4 apart: ace and 5 do, ace and 6
    // fall to four of a kind.
    if (flush && s[1] - s[0] < 5) return HAND_STRAIGHT_FLUSH;
    return HAND_FOUR_OF_A_KIND;
  }

  int P[6] = {0, 0, 0, 0, 0, 0};  // P[1] .. P[4]
  // P[i] is the value shared by sorted cards i and i + 1, or 0: 4 4 9 9 13 gives 4 0 9 0. Equal
  // nonzero entries therefore mean one longer group, such as P[1] == P[2] for three alike.
  for (int i = 1; i <= n - 1; ++i) P[i] = s[i - 1] == s[i] ? s[i - 1] : 0;

  int straight_low = 0;
  uint8_t values[5];
  for (int i = 0; i < n; ++i) values[i] = s[i];
  complete(values, n, &straight_low);

  if (straight_low == 10 && flush) {
    return (w > 0 && deuces) ? HAND_ROYAL_FLUSH_WITH_WILD : HAND_ROYAL_FLUSH;
  }
  if (w == 1 && P[1] != 0 && P[1] == P[3]) return HAND_FIVE_OF_A_KIND;
  if (w == 2 && P[1] != 0 && P[1] == P[2]) return HAND_FIVE_OF_A_KIND;
  if (straight_low != 0 && flush) return HAND_STRAIGHT_FLUSH;
  if (w == 1 && ((P[1] != 0 && P[1] == P[2]) || (P[2] != 0 && P[2] == P[3]))) {
    return HAND_FOUR_OF_A_KIND;
  }
  if (w == 2 && (P[1] != 0 || P[2] != 0)) return HAND_FOUR_OF_A_KIND;
  if ((P[1] != 0 && P[1] == P[3]) || (P[1] != 0 && P[1] == P[4]) ||
      (P[2] != 0 && P[2] == P[4])) {
    return HAND_FOUR_OF_A_KIND;
  }
  // Three alike with a wild card has returned already, so these are two different pairs and the
  // wild card joins one.
  if (w == 1 && P[1] != 0 && P[3] != 0) return HAND_FULL_HOUSE;
  if ((P[1] != 0 && P[1] == P[2] && P[4] != 0) ||
      (P[1] != 0 && P[3] != 0 && P[3] == P[4])) {
    return HAND_FULL_HOUSE;
  }
  if (flush) return HAND_FLUSH;
  if (straight_low != 0) return HAND_STRAIGHT;
  // Any hand with two wild cards makes at least three of a kind, so the better ranks have to be
  // tried before this.
  if (w == 2) return HAND_THREE_OF_A_KIND;
  if (w == 1 && (P[1] != 0 || P[2] != 0 || P[3] != 0)) {
    return HAND_THREE_OF_A_KIND;
  }
  for (int i = 1; i <= 3; ++i) {
    if (P[i] != 0 && P[i] == P[i + 1]) return HAND_THREE_OF_A_KIND;
  }
  if (!deuces && ((P[1] != 0 && P[3] != 0) || (P[1] != 0 && P[4] != 0) ||
                  (P[2] != 0 && P[4] != 0))) {
    return HAND_TWO_PAIR;
  }
  if (game == GAME_WILD_POKER || deuces) return HAND_NOTHING;
  for (int i = 1; i <= 4; ++i) {
    if (P[i] == 1 || P[i] >= 11) return HAND_JACKS_OR_BETTER;
  }
  return HAND_NOTHING;
}

}  // namespace reference
