// Game types, hand categories, the pay tables and name tables, and the
// ranking of five cards for a game type with the joker or the deuces wild.
// Paying a hand and showing its name are left to the hand and the display.
#include <cstddef>

#include "poker/poker.h"

const PayTable pay_table = {
    // Draw Poker
    {0, 1, 2, 3, 4, 5, 6, 25, 50, 0, 0, 0, 250},
    // Double Up
    {0, 1, 2, 3, 4, 5, 6, 25, 50, 0, 0, 0, 250},
    // Wild Poker
    {0, 0, 1, 2, 3, 5, 6, 25, 50, 100, 0, 0, 500},
    // Deuces Wild
    {0, 0, 0, 1, 2, 2, 3, 4, 10, 15, 25, 200, 250},
};

const char game_type_names[GAME_TYPES][20] = {
    "Draw Poker",
    "Double Up",
    "Wild Poker",
    "Deuces Wild",
};

const char hand_names[HAND_RANKS][25] = {
    "",
    "Jacks or Better",
    "Two Pair",
    "Three of a Kind",
    "Straight",
    "Flush",
    "Full House",
    "Four of a Kind",
    "Straight Flush",
    "Five of a Kind",
    "Royal Flush with Wild",
    "Four Deuces",
    "Royal Flush",
};

static_assert(sizeof(pay_table) == GAME_TYPES * HAND_RANKS * sizeof(int16_t));
static_assert(sizeof(game_type_names) == 4 * 20);
static_assert(sizeof(hand_names) == 13 * 25);

int16_t pay_multiplier(uint16_t game_type, uint8_t rank) {
  if (game_type >= GAME_TYPES || rank >= HAND_RANKS) return 0;
  return pay_table[game_type][rank];
}

namespace {

// Value bits of ten, jack, queen, king and ace.
constexpr uint32_t ROYAL_VALUES =
    (1u << 1) | (1u << 10) | (1u << 11) | (1u << 12) | (1u << 13);

// The lowest value of the best straight that the distinct natural values
// S[0] < ... < S[n-1] can make once the wild cards fill the gaps: 10 for ten
// to ace, otherwise the highest start 1 to 9 of five consecutive values
// that holds every natural, else 0.  Ace counts low except in ten to ace.
// With no naturals at all (five wild cards) ten to ace is there.
int straight_low(const uint8_t* s, int n, uint32_t mask) {
  if ((mask & ~ROYAL_VALUES) == 0) return 10;
  const int low = s[0] < 9 ? s[0] : 9;
  if (low >= 1 && s[n - 1] - low <= 4) return low;
  return 0;
}

}  // namespace

HandRank evaluate_hand(const Hand* hand, uint16_t game_type) {
  const bool deuces = game_type == GAME_DEUCES_WILD;

  // 1-3: the naturals in ascending order, the wild count and the flush.
  uint8_t s[HAND_CARDS];
  int n = 0;
  int w = 0;
  int flush_suit = -1;
  bool flush = true;
  for (int p = 1; p <= HAND_CARDS; ++p) {
    const uint8_t v = hand->values[p];
    if (v == VALUE_JOKER || (deuces && v == VALUE_WILD_DEUCE)) {
      ++w;
      continue;
    }
    const int suit = hand->suits[p];
    if (flush_suit < 0) {
      flush_suit = suit;
    } else if (suit != flush_suit) {
      flush = false;
    }
    int i = n++;
    while (i > 0 && s[i - 1] > v) {
      s[i] = s[i - 1];
      --i;
    }
    s[i] = v;
  }

  // 4: three or four deuces have a table of their own.
  if (deuces && w >= 4) return HAND_FOUR_DEUCES;
  if (deuces && w == 3) {
    if (flush && (s[0] >= 10 || (s[0] == VALUE_ACE && s[1] >= 10))) {
      return HAND_ROYAL_FLUSH_WITH_WILD;
    }
    if (s[0] == s[1]) return HAND_FIVE_OF_A_KIND;
    if (flush && s[1] - s[0] < 5) return HAND_STRAIGHT_FLUSH;
    return HAND_FOUR_OF_A_KIND;
  }

  // 5: pair marks P1..P4 (index 1..4), 0 where neighbours differ.
  uint8_t pm[6] = {0, 0, 0, 0, 0, 0};
  bool paired = false;
  uint32_t mask = 0;
  for (int i = 0; i < n; ++i) {
    mask |= 1u << (s[i] < 31 ? s[i] : 31);  // 31: no card value
    if (i + 1 < n && s[i] == s[i + 1]) {
      pm[i + 1] = s[i];
      paired = true;
    }
  }

  // 6: a natural pair spoils every straight; otherwise the best window.
  const int low = paired ? 0 : straight_low(s, n, mask);

  const uint8_t p1 = pm[1], p2 = pm[2], p3 = pm[3], p4 = pm[4];

  // 7: the first row that holds.
  if (low == 10 && flush) {
    return (w > 0 && deuces) ? HAND_ROYAL_FLUSH_WITH_WILD : HAND_ROYAL_FLUSH;
  }
  if (w == 1 && p1 != 0 && p1 == p3) return HAND_FIVE_OF_A_KIND;
  if (w == 2 && p1 != 0 && p1 == p2) return HAND_FIVE_OF_A_KIND;
  if (low != 0 && flush) return HAND_STRAIGHT_FLUSH;
  if (w == 1 && ((p1 != 0 && p1 == p2) || (p2 != 0 && p2 == p3))) {
    return HAND_FOUR_OF_A_KIND;
  }
  if (w == 2 && (p1 != 0 || p2 != 0)) return HAND_FOUR_OF_A_KIND;
  if ((p1 != 0 && p1 == p3) || (p1 != 0 && p1 == p4) || (p2 != 0 && p2 == p4)) {
    return HAND_FOUR_OF_A_KIND;
  }
  if (w == 1 && p1 != 0 && p3 != 0) return HAND_FULL_HOUSE;
  if ((p1 != 0 && p1 == p2 && p4 != 0) || (p1 != 0 && p3 != 0 && p3 == p4)) {
    return HAND_FULL_HOUSE;
  }
  if (flush) return HAND_FLUSH;
  if (low != 0) return HAND_STRAIGHT;
  if (w == 2) return HAND_THREE_OF_A_KIND;
  if (w == 1 && (p1 != 0 || p2 != 0 || p3 != 0)) return HAND_THREE_OF_A_KIND;
  if ((p1 != 0 && p1 == p2) || (p2 != 0 && p2 == p3) || (p3 != 0 && p3 == p4)) {
    return HAND_THREE_OF_A_KIND;
  }
  if (!deuces &&
      ((p1 != 0 && p3 != 0) || (p1 != 0 && p4 != 0) || (p2 != 0 && p4 != 0))) {
    return HAND_TWO_PAIR;
  }
  if (game_type == GAME_WILD_POKER || deuces) return HAND_NOTHING;
  for (int i = 1; i <= 4; ++i) {
    if (pm[i] == VALUE_ACE || pm[i] >= VALUE_JACK) return HAND_JACKS_OR_BETTER;
  }
  return HAND_NOTHING;
}
