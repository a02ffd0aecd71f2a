// Game types, hand categories, the built-in pay table and the one the door
// pays by, the name tables, and the ranking of five cards for a game type
// with the joker or the deuces wild.  Paying a hand and showing its name
// are left to the hand and the display; pay-table files to paytable.cpp.
#include <bit>
#include <cstddef>
#include <cstring>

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

PayTable house_pays;

void house_pays_reset() {
  std::memcpy(house_pays, pay_table, sizeof house_pays);
}

namespace {
// The door plays by the built-in table from its start (pay_table is a
// constant, set before any code runs).
const int house_pays_set = (house_pays_reset(), 0);
}  // namespace

void set_house_pays(uint16_t game_type, const int32_t pays[HAND_RANKS]) {
  if (game_type >= GAME_TYPES) return;
  for (int c = 0; c < HAND_RANKS; ++c)
    house_pays[game_type][c] = static_cast<int16_t>(pays[c]);
}

int16_t pay_multiplier(uint16_t game_type, uint8_t rank) {
  if (game_type >= GAME_TYPES || rank >= HAND_RANKS) return 0;
  return house_pays[game_type][rank];
}

namespace {

// Card counts are kept in one 64-bit word, four bits per value 0 to 15
// (a hand holds at most five of a value, so no count spills over).  A set
// of values is a word with bit 4 x value set for each value in it.
constexpr uint64_t nibble(unsigned value) {
  return uint64_t{1} << (4 * value);
}
constexpr uint64_t NIBBLE_LOW_BITS = 0x1111111111111111u;
// Ten, jack, queen, king and ace.
constexpr uint64_t ROYAL_VALUES =
    nibble(1) | nibble(10) | nibble(11) | nibble(12) | nibble(13);
// A pair that pays as jacks or better: ace, jack and up.
constexpr uint64_t HIGH_PAIR_VALUES =
    nibble(1) | nibble(11) | nibble(12) | nibble(13) | nibble(14) | nibble(15);

// What the ranking rows ask of a hand (with at most two deuces in Deuces
// Wild; three and four have a table of their own).
struct Features {
  int game_class;  // 0 no wild game, 1 Wild Poker, 2 Deuces Wild
  int wild;        // wild cards, 0 to 5
  bool flush;      // every natural of one suit
  bool royal;      // the naturals can make ten to ace (straight_low 10)
  bool straight;   // the naturals can make some straight (straight_low > 0)
  bool four;       // four naturals of one value
  bool three;      // three naturals of one value
  int pairs;       // values held by two naturals or more: 0, 1, 2 (or more)
  bool high_pair;  // one of them is an ace or jack and up
};

// The ranking rows in their order, over the features.  The rules are stated
// over the sorted naturals S1..Sn and their pair marks (Pi = Si where
// Si = Si+1); read as sets of values: marks P1 = P3 among four naturals
// mean four of a value, two equal neighbouring marks three of a value, two
// marks that differ two pairs, and any mark a pair.
constexpr HandRank rank_of(const Features& f) {
  const bool deuces = f.game_class == 2;
  const int w = f.wild;
  if (f.royal && f.flush) {
    return (w > 0 && deuces) ? HAND_ROYAL_FLUSH_WITH_WILD : HAND_ROYAL_FLUSH;
  }
  if (w == 1 && f.four) return HAND_FIVE_OF_A_KIND;
  if (w == 2 && f.three) return HAND_FIVE_OF_A_KIND;
  if (f.straight && f.flush) return HAND_STRAIGHT_FLUSH;
  if (w == 1 && f.three) return HAND_FOUR_OF_A_KIND;
  if (w == 2 && f.pairs > 0) return HAND_FOUR_OF_A_KIND;
  if (f.four) return HAND_FOUR_OF_A_KIND;
  if (w == 1 && f.pairs >= 2) return HAND_FULL_HOUSE;
  if (w == 0 && f.three && f.pairs >= 2) return HAND_FULL_HOUSE;
  if (f.flush) return HAND_FLUSH;
  if (f.straight) return HAND_STRAIGHT;
  if (w == 2) return HAND_THREE_OF_A_KIND;
  if (w == 1 && f.pairs > 0) return HAND_THREE_OF_A_KIND;
  if (f.three) return HAND_THREE_OF_A_KIND;
  if (!deuces && f.pairs >= 2) return HAND_TWO_PAIR;
  if (f.game_class != 0) return HAND_NOTHING;
  if (f.high_pair) return HAND_JACKS_OR_BETTER;
  return HAND_NOTHING;
}

// The features packed into a table index.
constexpr int index_of(int game_class, int wild, bool flush, bool royal,
                       bool straight, bool four, bool three, int pairs,
                       bool high_pair) {
  return game_class | wild << 2 | flush << 5 | royal << 6 | straight << 7 |
         four << 8 | three << 9 | (pairs < 2 ? pairs : 2) << 10 |
         high_pair << 12;
}
constexpr int FEATURE_INDEXES = 1 << 13;

// rank_of for every packed index, made when the program is compiled.
struct RankTable {
  uint8_t rank[FEATURE_INDEXES];
};
constexpr RankTable make_rank_table() {
  RankTable t{};
  for (int i = 0; i < FEATURE_INDEXES; ++i) {
    Features f{};
    f.game_class = i & 3;
    f.wild = i >> 2 & 7;
    f.flush = i >> 5 & 1;
    f.royal = i >> 6 & 1;
    f.straight = i >> 7 & 1;
    f.four = i >> 8 & 1;
    f.three = i >> 9 & 1;
    f.pairs = i >> 10 & 3;
    f.high_pair = i >> 12 & 1;
    t.rank[i] = rank_of(f);
  }
  return t;
}
constexpr RankTable rank_table = make_rank_table();

}  // namespace

// One pass counts the cards by value (wild ones included, at 14 and 15)
// and gathers the naturals' suits; the sets of values held once, twice,
// three and four times, the wild count, the flush and the best straight
// follow from the counts without a branch on the cards (the deal order is
// random, so such branches would mostly guess wrong), and the rows are
// one look-up.  The exhaustive tests hold every result to the plain
// step-by-step ranking.
HandRank evaluate_hand(const Hand* hand, uint16_t game_type) {
  const bool deuces = game_type == GAME_DEUCES_WILD;

  uint64_t counts = 0;
  unsigned suits_and = ~0u, suits_or = 0;
  for (int p = 1; p <= HAND_CARDS; ++p) {
    // Values past 15 are no cards; they count as value 0, which makes
    // nothing.
    const unsigned value = hand->values[p] < 16 ? hand->values[p] : 0;
    const unsigned suit = hand->suits[p];
    const bool wild =
        (value == VALUE_JOKER) | (deuces & (value == VALUE_WILD_DEUCE));
    const unsigned keep = wild ? 0u : ~0u;
    counts += nibble(value);
    suits_and &= suit | ~keep;
    suits_or |= suit & keep;
  }
  const unsigned jokers = static_cast<unsigned>(counts >> 56) & 15;
  const unsigned deuces_held =
      deuces ? static_cast<unsigned>(counts >> 60) & 15 : 0;
  const int w = static_cast<int>(jokers + deuces_held);
  const uint64_t naturals = counts & ~(uint64_t{15} << 56) &
                            (deuces ? ~(uint64_t{15} << 60) : ~uint64_t{0});
  const uint64_t seen1 =
      (naturals | naturals >> 1 | naturals >> 2) & NIBBLE_LOW_BITS;
  const uint64_t seen2 = (naturals >> 1 | naturals >> 2) & NIBBLE_LOW_BITS;
  const uint64_t seen3 =
      ((naturals & naturals >> 1) | naturals >> 2) & NIBBLE_LOW_BITS;
  const uint64_t seen4 = (naturals >> 2) & NIBBLE_LOW_BITS;
  // Every natural of one suit: their common bits are all their bits.  Also
  // true with no naturals at all.
  const bool flush = suits_and == suits_or || w == HAND_CARDS;

  // Three or four deuces: the two naturals S1 <= S2 that three leave.
  if (deuces && w >= 3) {
    if (w >= 4) return HAND_FOUR_DEUCES;
    const int s1 = std::countr_zero(seen1) / 4;
    const int s2 = (std::bit_width(seen1) - 1) / 4;
    if (flush && (s1 >= 10 || (s1 == VALUE_ACE && s2 >= 10))) {
      return HAND_ROYAL_FLUSH_WITH_WILD;
    }
    if (seen2 != 0) return HAND_FIVE_OF_A_KIND;
    if (flush && s2 - s1 < 5) return HAND_STRAIGHT_FLUSH;
    return HAND_FOUR_OF_A_KIND;
  }

  // A natural pair spoils every straight.  Otherwise ten to ace when every
  // natural is among ten to ace (also with none), else the highest start 1
  // to 9 of five consecutive values holding them all; the ace counts low
  // except in ten to ace.  No branches here either (whether a deal pairs
  // is close to a coin toss); the extra bits keep the bit scans off an
  // empty set.
  const int pairs = (seen2 != 0) + ((seen2 & (seen2 - 1)) != 0);  // 0, 1, 2+
  const bool no_pair = seen2 == 0;
  const bool royal = no_pair & ((seen1 & ~ROYAL_VALUES) == 0);
  const int lowest = std::countr_zero(seen1 | uint64_t{1} << 63) / 4;
  const int highest = (63 - std::countl_zero(seen1 | 1u)) / 4;
  const int start = lowest < 9 ? lowest : 9;
  const bool window = (start >= 1) & (highest - start <= 4);
  const bool straight = royal | (no_pair & window);

  const int game_class = deuces ? 2 : game_type == GAME_WILD_POKER ? 1 : 0;
  return static_cast<HandRank>(rank_table.rank[index_of(
      game_class, w, flush, royal, straight, seen4 != 0, seen3 != 0, pairs,
      (seen2 & HIGH_PAIR_VALUES) != 0)]);
}
