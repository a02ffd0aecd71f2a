// The precomputed tables of the analyzer: the category of every 5-card
// hand of a game's deck, looked up by its rank keys (keys.cpp), and for
// every set of 0 to 4 cards how many hands through it fall in each
// category.  Using the tables on a deal is left to holds.cpp.
#include "odds/odds.h"

namespace {

// 4-card sets handed to a thread at a time, and smaller sets.
constexpr uint64_t FOURS_RUN = 2048;
constexpr uint64_t SMALLER_RUN = 256;

// For the 4-card sets of ranks first to end - 1: the category of every
// hand whose four highest cards they are, and held[4], from each set's
// rank-key row.  The fifth card makes a flush with the set exactly when it
// is wild or of the suit of the set's naturals (any card when they are
// none).
void rank_fours(OddsTables* t, uint64_t first, uint64_t end) {
  const OddsRankKeys* keys = &t->keys;
  const int slots = t->deck_size > ODDS_JOKER ? ODDS_SLOTS : ODDS_SLOTS - 1;
  uint8_t s[4];
  odds_unrank_set(first, 4, s);
  for (uint64_t r = first; r < end; ++r, odds_next_set(s, 4)) {
    uint32_t key = 0;
    unsigned suits = 0;
    for (int i = 0; i < 4; ++i) {
      key += keys->slot_key[keys->slot[s[i]]];
      suits |= keys->suit_bit[s[i]];
    }
    const uint8_t* row = odds_key_row(keys, key);
    // The hands {a} + s with a below s[0] have consecutive ranks.
    uint8_t* hands = &t->category[odds_choose(s[0], 2) + odds_choose(s[1], 3) +
                                  odds_choose(s[2], 4) + odds_choose(s[3], 5)];
    for (int a = 0; a < s[0]; ++a)
      hands[a] = odds_row_category(keys, row, suits, a);
    // held[4]: the cards left in each slot, split by whether they make
    // the naturals one suit, go to the row's two categories of the slot.
    uint32_t plain[ODDS_SLOTS];
    uint32_t suited[ODDS_SLOTS];
    const int several_suits = (suits & (suits - 1)) != 0;
    for (int v = 0; v < slots; ++v) {
      uint32_t cards = keys->slot_cards[v];
      if (several_suits) {
        plain[v] = cards;
        suited[v] = 0;
      } else if (suits && !keys->wild_slot[v]) {
        plain[v] = cards - 1;  // all but the one of the naturals' suit
        suited[v] = 1;
      } else {
        plain[v] = 0;
        suited[v] = cards;
      }
    }
    // The set's own cards are not left; in one suit they are all of it.
    for (int i = 0; i < 4; ++i)
      --(several_suits ? plain : suited)[keys->slot[s[i]]];
    uint32_t* counts = &t->held[4][r * HAND_RANKS];
    for (int c = 0; c < HAND_RANKS; ++c) counts[c] = 0;
    for (int v = 0; v < slots; ++v) {
      counts[row[2 * v]] += plain[v];
      counts[row[2 * v + 1]] += suited[v];
    }
  }
}

// held[k] (k < 4) for the k-card sets of ranks first to end - 1, from
// held[k + 1]: each hand through a k-card set passes through 5 - k of its
// (k + 1)-card supersets.  The supersets that add a card x between s[i - 1]
// and s[i] have ranks base[i] + C(x, i + 1).
void count_smaller(OddsTables* t, int k, uint64_t first, uint64_t end) {
  const int n = t->deck_size;
  const uint32_t* up = t->held[k + 1].data();
  uint8_t s[5] = {0, 1, 2, 3, 4};
  odds_unrank_set(first, k, s);
  for (uint64_t r = first; r < end; ++r, odds_next_set(s, k)) {
    uint32_t sum[HAND_RANKS] = {};
    for (int i = 0; i <= k; ++i) {
      uint64_t base = 0;
      for (int j = 0; j < i; ++j) base += odds_choose(s[j], j + 1);
      for (int j = i; j < k; ++j) base += odds_choose(s[j], j + 2);
      int lo = i == 0 ? 0 : s[i - 1] + 1;
      int hi = i == k ? n : s[i];
      for (int x = lo; x < hi; ++x) {
        const uint32_t* from = &up[(base + odds_choose(x, i + 1)) * HAND_RANKS];
        for (int c = 0; c < HAND_RANKS; ++c) sum[c] += from[c];
      }
    }
    uint32_t* row = &t->held[k][r * HAND_RANKS];
    for (int c = 0; c < HAND_RANKS; ++c)
      row[c] = sum[c] / static_cast<uint32_t>(5 - k);
  }
}

}  // namespace

int odds_build_tables(OddsTables* t, uint16_t game_type, int threads) {
  OddsRankKeys keys;
  if (odds_build_rank_keys(&keys, game_type, threads)) return 1;
  return odds_build_tables_from(t, keys, threads);
}

int odds_build_tables_from(OddsTables* t, const OddsRankKeys& keys,
                           int threads) {
  if (threads < 1) threads = 1;
  t->keys = keys;
  t->game_type = keys.game_type;
  t->deck_size = keys.deck_size;
  const int n = t->deck_size;
  // Room for the largest deck, so that tables built again for another
  // game style are not moved.
  t->category.reserve(odds_choose(ODDS_MAX_DECK, 5));
  t->category.resize(odds_choose(n, 5));
  for (int k = 0; k <= 4; ++k) {
    t->held[k].reserve(odds_choose(ODDS_MAX_DECK, k) * HAND_RANKS);
    t->held[k].resize(odds_choose(n, k) * HAND_RANKS);
  }
  odds_share_work(
      threads, odds_choose(n, 4), FOURS_RUN,
      [t](int, uint64_t first, uint64_t end) { rank_fours(t, first, end); });
  for (int k = 3; k >= 0; --k)
    odds_share_work(threads, odds_choose(n, k), SMALLER_RUN,
                    [t, k](int, uint64_t first, uint64_t end) {
                      count_smaller(t, k, first, end);
                    });
  return 0;
}

uint8_t odds_category(const OddsTables* t, const uint8_t cards[5]) {
  return t->category[odds_set_rank(cards, 5)];
}
