// The precomputed tables of the analyzer: the category of every 5-card
// hand of a game's deck, ranked by the door's evaluate_hand, and for every
// set of 0 to 4 cards how many hands through it fall in each category.
// Using the tables on a deal is left to holds.cpp.
#include <thread>

#include "odds/odds.h"

namespace {

// Runs work(part, parts) on `parts` threads (on this one when parts is 1).
template <typename Work>
void run_parts(int parts, Work work) {
  if (parts <= 1) {
    work(0, 1);
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(parts);
  for (int p = 0; p < parts; ++p) pool.emplace_back(work, p, parts);
  for (std::thread& t : pool) t.join();
}

// The rank of the ascending set `cards` (k of them) with card x added.
uint32_t rank_with(const uint8_t* cards, int k, uint8_t x) {
  uint8_t merged[5];
  int j = 0;
  int placed = 0;
  for (int i = 0; i < k; ++i) {
    if (!placed && x < cards[i]) {
      merged[j++] = x;
      placed = 1;
    }
    merged[j++] = cards[i];
  }
  if (!placed) merged[j++] = x;
  return odds_set_rank(merged, k + 1);
}

// Ranks all hands whose highest card is top (the hands of ranks
// C(top, 5) to C(top + 1, 5) - 1, in order).
void rank_hands_topped(OddsTables* t, const Card* deck_cards, int top) {
  uint32_t r = static_cast<uint32_t>(odds_choose(top, 5));
  Hand hand{};
  hand.values[5] = deck_cards[top].value;
  hand.suits[5] = deck_cards[top].suit;
  for (int d = 3; d < top; ++d)
    for (int c = 2; c < d; ++c)
      for (int b = 1; b < c; ++b)
        for (int a = 0; a < b; ++a) {
          hand.values[1] = deck_cards[a].value;
          hand.suits[1] = deck_cards[a].suit;
          hand.values[2] = deck_cards[b].value;
          hand.suits[2] = deck_cards[b].suit;
          hand.values[3] = deck_cards[c].value;
          hand.suits[3] = deck_cards[c].suit;
          hand.values[4] = deck_cards[d].value;
          hand.suits[4] = deck_cards[d].suit;
          t->category[r++] = evaluate_hand(&hand, t->game_type);
        }
}

// Checks that the hands topped by `top` rank as their canonical forms.
int suits_alike_topped(const OddsTables* t, int top) {
  uint8_t h[5];
  uint8_t canon[5];
  h[4] = static_cast<uint8_t>(top);
  uint32_t r = static_cast<uint32_t>(odds_choose(top, 5));
  for (h[3] = 3; h[3] < top; ++h[3])
    for (h[2] = 2; h[2] < h[3]; ++h[2])
      for (h[1] = 1; h[1] < h[2]; ++h[1])
        for (h[0] = 0; h[0] < h[1]; ++h[0]) {
          odds_canonical(h, canon, nullptr);
          if (t->category[odds_set_rank(canon, 5)] != t->category[r]) return 0;
          ++r;
        }
  return 1;
}

// Fills held[4] for the 4-card sets whose highest card is top, from the
// category of each of their completions.
void count_fours_topped(OddsTables* t, int top) {
  uint8_t s[4];
  s[3] = static_cast<uint8_t>(top);
  uint32_t r = static_cast<uint32_t>(odds_choose(top, 4));
  for (s[2] = 2; s[2] < top; ++s[2])
    for (s[1] = 1; s[1] < s[2]; ++s[1])
      for (s[0] = 0; s[0] < s[1]; ++s[0]) {
        uint32_t* row = &t->held[4][static_cast<size_t>(r) * HAND_RANKS];
        int next = 0;
        for (int x = 0; x < t->deck_size; ++x) {
          if (next < 4 && x == s[next]) {
            ++next;
            continue;
          }
          ++row[t->category[rank_with(s, 4, static_cast<uint8_t>(x))]];
        }
        ++r;
      }
}

// Fills held[k] (k < 4) from held[k + 1]: each hand through a k-card set
// passes through 5 - k of its (k + 1)-card supersets.
void count_smaller(OddsTables* t, int k) {
  int n = t->deck_size;
  uint64_t sets = odds_choose(n, k);
  uint8_t s[5] = {0, 1, 2, 3, 4};
  for (uint64_t r = 0; r < sets; ++r) {
    uint32_t* row = &t->held[k][r * HAND_RANKS];
    uint64_t sum[HAND_RANKS] = {};
    int next = 0;
    for (int x = 0; x < n; ++x) {
      if (next < k && x == s[next]) {
        ++next;
        continue;
      }
      const uint32_t* up = &t->held[k + 1][static_cast<size_t>(rank_with(
                                               s, k, static_cast<uint8_t>(x))) *
                                           HAND_RANKS];
      for (int c = 0; c < HAND_RANKS; ++c) sum[c] += up[c];
    }
    for (int c = 0; c < HAND_RANKS; ++c)
      row[c] = static_cast<uint32_t>(sum[c] / (5 - k));
    // Next set in colexicographic order.
    int i = 0;
    while (i + 1 < k && s[i] + 1 == s[i + 1]) {
      s[i] = static_cast<uint8_t>(i);
      ++i;
    }
    if (k > 0) ++s[i];
  }
}

}  // namespace

int odds_build_tables(OddsTables* t, uint16_t game_type, int threads) {
  if (threads < 1) threads = 1;
  t->game_type = game_type;
  t->deck_size = odds_deck_size(game_type);
  int n = t->deck_size;
  Card deck_cards[ODDS_MAX_DECK];
  Deck deck{};
  build_deck(&deck, game_type);
  for (int i = 0; i < n; ++i) {
    deck_cards[i].value = deck.values[i];
    deck_cards[i].suit = deck.suits[i];
  }
  t->category.assign(odds_choose(n, 5), HAND_NOTHING);
  run_parts(threads, [&](int part, int parts) {
    for (int top = 4 + part; top < n; top += parts)
      rank_hands_topped(t, deck_cards, top);
  });

  // The deck's numbering puts a suit in every run of 13 numbers; the rules
  // treat suits alike when no hand changes category by renaming them.
  std::vector<int> alike(threads, 1);
  run_parts(threads, [&](int part, int parts) {
    for (int top = 4 + part; top < n && alike[part]; top += parts)
      alike[part] = suits_alike_topped(t, top);
  });
  t->suits_alike = 1;
  for (int a : alike) t->suits_alike &= a;

  for (int k = 0; k <= 4; ++k)
    t->held[k].assign(odds_choose(n, k) * HAND_RANKS, 0);
  run_parts(threads, [&](int part, int parts) {
    for (int top = 3 + part; top < n; top += parts) count_fours_topped(t, top);
  });
  for (int k = 3; k >= 0; --k) count_smaller(t, k);
  return 0;
}

uint8_t odds_category(const OddsTables* t, const uint8_t cards[5]) {
  return t->category[odds_set_rank(cards, 5)];
}
