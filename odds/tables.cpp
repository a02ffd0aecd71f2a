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
// plain[row * HAND_RANKS + c]: how many cards of the deck fall in category
// c beside the four slots of the row when they make no flush, the four
// cards themselves included.
void rank_fours(OddsTables* t, const uint32_t* plain_counts, uint64_t first,
                uint64_t end) {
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
    const size_t row_number = keys->row_of[key];
    const uint8_t* row = &keys->rows[row_number * ODDS_ROW_SIZE];
    // The hands {a} + s with a below s[0] have consecutive ranks.
    uint8_t* hands = &t->category[odds_choose(s[0], 2) + odds_choose(s[1], 3) +
                                  odds_choose(s[2], 4) + odds_choose(s[3], 5)];
    for (int a = 0; a < s[0]; ++a)
      hands[a] = odds_row_category(keys, row, suits, a);
    uint32_t* counts = &t->held[4][r * HAND_RANKS];
    if (suits & (suits - 1)) {
      // Naturals of two suits or more (nearly every set): no card makes a
      // flush, so the row's counts less the set's own cards.
      const uint32_t* all = &plain_counts[row_number * HAND_RANKS];
      for (int c = 0; c < HAND_RANKS; ++c) counts[c] = all[c];
      for (int i = 0; i < 4; ++i) --counts[row[2 * keys->slot[s[i]]]];
      continue;
    }
    // held[4]: the cards left in each slot, split by whether they make
    // the naturals one suit, go to the row's two categories of the slot.
    uint32_t plain[ODDS_SLOTS];
    uint32_t suited[ODDS_SLOTS];
    for (int v = 0; v < slots; ++v) {
      uint32_t cards = keys->slot_cards[v];
      if (suits && !keys->wild_slot[v]) {
        plain[v] = cards - 1;  // all but the one of the naturals' suit
        suited[v] = 1;
      } else {
        plain[v] = 0;
        suited[v] = cards;
      }
    }
    // The set's own cards are not left; in one suit they are all of it.
    for (int i = 0; i < 4; ++i) --suited[keys->slot[s[i]]];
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
  const int slots = n > ODDS_JOKER ? ODDS_SLOTS : ODDS_SLOTS - 1;
  const size_t rows = keys.rows.size() / ODDS_ROW_SIZE;
  std::vector<uint32_t> plain_counts(rows * HAND_RANKS, 0);
  for (size_t r = 0; r < rows; ++r)
    for (int v = 0; v < slots; ++v)
      plain_counts[r * HAND_RANKS + keys.rows[r * ODDS_ROW_SIZE + 2 * v]] +=
          keys.slot_cards[v];
  odds_share_work(threads, odds_choose(n, 4), FOURS_RUN,
                  [t, &plain_counts](int, uint64_t first, uint64_t end) {
                    rank_fours(t, plain_counts.data(), first, end);
                  });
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
