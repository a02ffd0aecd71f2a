// The analyzer's fast ranking: the category of a hand looked up from the
// additive keys of its cards' values and the suits of its naturals, every
// entry ranked once by the door's evaluate_hand on a hand of that pattern.
// Ranking all hands of a deck with it is left to tables.cpp.
#include <array>

#include "odds/odds.h"

namespace {

// Keys of the fourteen slots whose sums over four slots (each value up to
// four times, the joker once) are all different: each is the least number
// above the one before that keeps the sums apart.  odds_build_rank_keys
// finds any clash.
constexpr uint16_t slot_keys[ODDS_SLOTS] = {
    0, 1, 5, 21, 55, 153, 368, 856, 1424, 2603, 4967, 8194, 13663, 22432};

constexpr uint16_t NO_ROW = 0xFFFF;
// Rows handed to a thread at a time.
constexpr uint64_t ROWS_RUN = 64;

// Fills the row of the four slots s[]: for every fifth slot and flush
// flag the deck can deal, evaluate_hand's category of one such hand.
void rank_row(const OddsRankKeys* k, const Deck& deck, int slots,
              const uint8_t s[4], uint8_t* row) {
  const uint8_t* in_slot = k->slot_cards;
  const uint8_t* wild_slot = k->wild_slot;
  int count[ODDS_SLOTS] = {};
  for (int i = 0; i < 4; ++i) ++count[s[i]];
  for (int x = 0; x < slots; ++x) {
    if (count[x] + 1 > in_slot[x]) continue;
    int five[5] = {s[0], s[1], s[2], s[3], x};
    int naturals = 0;
    int distinct = 1;
    for (int i = 0; i < 5; ++i)
      if (!wild_slot[five[i]]) {
        ++naturals;
        distinct &= count[five[i]] + (five[i] == x) == 1;
      }
    for (int flush = 0; flush <= 1; ++flush) {
      // No two naturals of one value share a suit; fewer than two naturals
      // are always of one suit.
      if (flush ? !distinct : naturals < 2) continue;
      Hand hand{};
      int seen[ODDS_SLOTS] = {};
      int last_natural = 0;
      int numbers[5];
      for (int i = 0; i < 5; ++i) {
        int v = five[i];
        int suit = seen[v]++;
        if (v == ODDS_SLOTS - 1) {
          numbers[i] = ODDS_JOKER;
          continue;
        }
        if (!wild_slot[v]) {
          last_natural = i;
          if (flush) suit = 0;
        }
        numbers[i] = suit * ODDS_VALUES + v;
      }
      // Distinct naturals all got the first suit: move one.
      if (!flush && distinct) numbers[last_natural] += ODDS_VALUES;
      for (int i = 0; i < 5; ++i) {
        hand.values[i + 1] = deck.values[numbers[i]];
        hand.suits[i + 1] = deck.suits[numbers[i]];
      }
      row[2 * x + flush] = evaluate_hand(&hand, k->game_type);
    }
  }
}

}  // namespace

int odds_build_rank_keys(OddsRankKeys* k, uint16_t game_type, int threads) {
  k->game_type = game_type;
  k->deck_size = odds_deck_size(game_type);
  const int n = k->deck_size;
  Deck deck{};
  build_deck(&deck, game_type);
  if (n > ODDS_MAX_DECK || n != deck.count) return 1;
  // How many cards each slot has, and whether its cards are wild.
  uint8_t* in_slot = k->slot_cards;
  uint8_t* wild_slot = k->wild_slot;
  for (int s = 0; s < ODDS_SLOTS; ++s) in_slot[s] = wild_slot[s] = 0;
  // (The joker's number gets its slot in every deck; only a 53-card deck
  // deals it.)
  for (int c = 0; c < ODDS_MAX_DECK; ++c) {
    int s = c == ODDS_JOKER ? ODDS_SLOTS - 1 : c % ODDS_VALUES;
    int wild =
        c >= n || deck.values[c] == VALUE_JOKER ||
        (game_type == GAME_DEUCES_WILD && deck.values[c] == VALUE_WILD_DEUCE);
    k->slot[c] = static_cast<uint8_t>(s);
    k->suit_bit[c] = wild ? 0 : static_cast<uint8_t>(1u << (c / ODDS_VALUES));
    if (c >= n) continue;
    ++in_slot[s];
    wild_slot[s] = static_cast<uint8_t>(wild);
  }
  for (int s = 0; s < ODDS_SLOTS; ++s) k->slot_key[s] = slot_keys[s];
  const int slots = n > ODDS_JOKER ? ODDS_SLOTS : ODDS_SLOTS - 1;

  k->row_of.assign(4 * slot_keys[slots - 1] + 1, NO_ROW);
  // Every pattern of four slots the deck can deal, its row numbered.
  std::vector<std::array<uint8_t, 4>> patterns;
  int s[4];
  for (s[3] = 0; s[3] < slots; ++s[3])
    for (s[2] = 0; s[2] <= s[3]; ++s[2])
      for (s[1] = 0; s[1] <= s[2]; ++s[1])
        for (s[0] = 0; s[0] <= s[1]; ++s[0]) {
          int count[ODDS_SLOTS] = {};
          int key = 0;
          for (int i = 0; i < 4; ++i) {
            ++count[s[i]];
            key += slot_keys[s[i]];
          }
          int fits = 1;
          for (int i = 0; i < 4; ++i) fits &= count[s[i]] <= in_slot[s[i]];
          if (!fits) continue;
          if (k->row_of[key] != NO_ROW) return 1;
          k->row_of[key] = static_cast<uint16_t>(patterns.size());
          patterns.push_back(
              {static_cast<uint8_t>(s[0]), static_cast<uint8_t>(s[1]),
               static_cast<uint8_t>(s[2]), static_cast<uint8_t>(s[3])});
        }
  k->rows.assign(patterns.size() * ODDS_ROW_SIZE, HAND_NOTHING);
  odds_share_work(threads, patterns.size(), ROWS_RUN,
                  [&](int, uint64_t first, uint64_t end) {
                    for (uint64_t r = first; r < end; ++r)
                      rank_row(k, deck, slots, patterns[r].data(),
                               &k->rows[r * ODDS_ROW_SIZE]);
                  });
  // Sums no four cards make lead to row 0, never looked at.
  for (uint16_t& r : k->row_of)
    if (r == NO_ROW) r = 0;
  return 0;
}

int odds_same_ranking(const OddsRankKeys* a, const OddsRankKeys* b) {
  if (a->deck_size != b->deck_size) return 0;
  for (int c = 0; c < a->deck_size; ++c)
    if (a->slot[c] != b->slot[c] || a->suit_bit[c] != b->suit_bit[c]) return 0;
  for (int s = 0; s < ODDS_SLOTS; ++s)
    if (a->slot_key[s] != b->slot_key[s] ||
        a->slot_cards[s] != b->slot_cards[s] ||
        a->wild_slot[s] != b->wild_slot[s])
      return 0;
  return a->row_of == b->row_of && a->rows == b->rows;
}

uint8_t odds_key_category(const OddsRankKeys* k, const uint8_t cards[5]) {
  uint32_t key = 0;
  unsigned suits = 0;
  for (int i = 1; i < 5; ++i) {
    key += k->slot_key[k->slot[cards[i]]];
    suits |= k->suit_bit[cards[i]];
  }
  return odds_row_category(k, odds_key_row(k, key), suits, cards[0]);
}
