// The sysop's odds analyzer: the exact return of every game style under
// best play, worked out on the door's own cards, evaluation and pay tables
// (poker/poker.h).  This header is the map of odds/; the tool's entry is
// odds/main.cpp, which only hands the command line to odds_main.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "poker/poker.h"

__extension__ typedef unsigned __int128 OddsWide;
__extension__ typedef __int128 OddsSignedWide;

/* work.cpp: work shared out over threads */

// Runs fn(context, worker, first, end) over the items 0 to items - 1 in
// runs of `run` items on up to `threads` threads: this one (worker 0) and
// workers 1 to threads - 1 of a pool kept for the program, each taking the
// next run when done with one.  Returns when every run is done.  One job
// at a time: a run must not share work itself.
using OddsRunFunction = void (*)(void* context, int worker, uint64_t first,
                                 uint64_t end);
void odds_share_runs(int threads, uint64_t items, uint64_t run,
                     OddsRunFunction fn, void* context);
// The same for a callable work(worker, first, end).
template <typename Work>
void odds_share_work(int threads, uint64_t items, uint64_t run, Work work) {
  odds_share_runs(
      threads, items, run,
      [](void* context, int worker, uint64_t first, uint64_t end) {
        (*static_cast<Work*>(context))(worker, first, end);
      },
      &work);
}

// An allocator that leaves new elements of a vector unset, for tables
// that are written whole by the threads that first touch them.
template <typename T>
struct OddsUnset : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = OddsUnset<U>;
  };
  OddsUnset() = default;
  template <typename U>
  OddsUnset(const OddsUnset<U>&) {}
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void*>(at)) U;
    else
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
template <typename T>
using OddsTable = std::vector<T, OddsUnset<T>>;

/* cards.cpp: card numbers, binomials, ranks of card sets, suit classes */

// A card is numbered by its position in the door's freshly built deck:
// suit s (0 hearts, 1 diamonds, 2 spades, 3 clubs) and value v (0 ace to
// 12 king) give 13 * s + v; the joker of the Wild Poker deck is 52.
enum {
  ODDS_SUITS = 4,
  ODDS_VALUES = 13,
  ODDS_JOKER = 52,
  ODDS_MAX_DECK = 53,
  ODDS_HOLDS = 32,  // every subset of the five dealt cards
};

// C(n, k) for 0 <= n <= 64 and 0 <= k <= 5, made when the program is
// compiled.
struct OddsBinomials {
  uint64_t c[65][6];
};
constexpr OddsBinomials odds_make_binomials() {
  OddsBinomials t{};
  for (int n = 0; n <= 64; ++n) {
    t.c[n][0] = 1;
    for (int k = 1; k <= 5; ++k)
      t.c[n][k] = n == 0 ? 0 : t.c[n - 1][k - 1] + t.c[n - 1][k];
  }
  return t;
}
inline constexpr OddsBinomials odds_binomials = odds_make_binomials();
static_assert(odds_binomials.c[52][5] == 2598960);
static_assert(odds_binomials.c[53][5] == 2869685);
// C(n, k) (0 outside the table).
inline uint64_t odds_choose(int n, int k) {
  if (n < 0 || n > 64 || k < 0 || k > 5) return 0;
  return odds_binomials.c[n][k];
}
// The number of cards held by each mask of the five dealt cards.
inline constexpr uint8_t odds_hold_size[ODDS_HOLDS] = {
    0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4,
    1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4, 3, 4, 4, 5};
// The colexicographic rank of k ascending card numbers: an index from 0 to
// C(deck, k) - 1 that is dense over every k-card set of the deck.
uint32_t odds_set_rank(const uint8_t* cards, int k);
// 52 or 53 cards for the game type.
int odds_deck_size(uint16_t game_type);
// The door's card for a card number, read from a deck built by the poker
// code for the game type.  Returns 0, or 1 for a number outside the deck.
int odds_card(uint16_t game_type, int number, Card* card);
// The card number of a door card (a Deuces Wild two, value 15, is the two
// of its suit), or -1 when no such card exists.
int odds_card_number(uint8_t value, uint8_t suit);
// Relabels the suits of five ascending card numbers so that the suits'
// value masks do not increase from hearts to clubs: every hand that
// differs only by a renaming of suits gets the same result.  out[] is
// ascending; image[i] (if not null) is the new number of in[i].
void odds_canonical(const uint8_t in[5], uint8_t out[5], uint8_t image[5]);

// One class of deals equal up to a renaming of suits.
struct DealClass {
  uint8_t cards[5];  // ascending, canonical
  uint8_t weight;    // deals in the class: 1, 4, 6, 12 or 24
};
// The classes of every 5-card deal of the deck, in colexicographic order
// of their cards; their weights add up to C(deck, 5).  134,459 classes for
// 52 cards.  out is empty or holds what this made for another deck size
// (it is cut or extended).  threads >= 1.
void odds_deal_classes(int deck_size, std::vector<DealClass>* out,
                       int threads = 1);
// Every deal of the deck as a class of its own (weight 1): the check that
// the suit classes lose nothing.
void odds_every_deal(int deck_size, std::vector<DealClass>* out);

// The ascending k-card set of colexicographic rank r (the inverse of
// odds_set_rank).
void odds_unrank_set(uint64_t r, int k, uint8_t* cards);
// Steps the ascending k-card set to the next one in colexicographic order.
void odds_next_set(uint8_t* cards, int k);

/* keys.cpp: the category of a hand from its cards' values and suits */

// The door ranks a hand by the values of its cards and by whether its
// natural cards (those not wild in the game) share one suit.  Each card
// number gets a slot, its value (13 for the joker), and a suit bit (none
// for a wild card).  The keys of four slots add up to a number that no
// other four slots make; it leads to a row holding, for every fifth slot
// and flush flag, the category evaluate_hand gives that hand.  Renaming
// suits changes neither, so every game ranks suit-renamed hands alike; the
// tests hold the rows to evaluate_hand over every hand of every game.
enum {
  ODDS_SLOTS = 14,                // values ace to king, then the joker
  ODDS_ROW_SIZE = 2 * ODDS_SLOTS  // [2 * slot + flush]
};
struct OddsRankKeys {
  uint16_t game_type;
  int deck_size;
  uint8_t slot[ODDS_MAX_DECK];      // by card number
  uint8_t suit_bit[ODDS_MAX_DECK];  // 1 << suit for a natural, 0 when wild
  uint8_t slot_cards[ODDS_SLOTS];   // the deck's cards in each slot
  uint8_t wild_slot[ODDS_SLOTS];    // 1 when the slot's cards are wild
  uint16_t slot_key[ODDS_SLOTS];
  std::vector<uint16_t> row_of;  // [sum of four slot keys]
  std::vector<uint8_t> rows;     // [row * ODDS_ROW_SIZE + 2 * slot + flush]
};

// Ranks one hand of every slot pattern with evaluate_hand.  threads >= 1.
// Returns 0, or 1 when two patterns of four slots would share a key (never
// for the door's decks).
int odds_build_rank_keys(OddsRankKeys* keys, uint16_t game_type,
                         int threads = 1);
// 1 when both rank every hand the same (the same deck and rows).
int odds_same_ranking(const OddsRankKeys* a, const OddsRankKeys* b);

// The row of four cards from the sum of their slot keys.
inline const uint8_t* odds_key_row(const OddsRankKeys* keys, uint32_t key) {
  return &keys->rows[static_cast<size_t>(keys->row_of[key]) * ODDS_ROW_SIZE];
}
// The category of the four cards of row (their suit bits or-ed in suits)
// with card x: a flush when no two suits are among the naturals.
inline uint8_t odds_row_category(const OddsRankKeys* keys, const uint8_t* row,
                                 unsigned suits, int x) {
  unsigned all = suits | keys->suit_bit[x];
  return row[2 * keys->slot[x] + ((all & (all - 1)) == 0)];
}
// The category of five card numbers (in any order).
uint8_t odds_key_category(const OddsRankKeys* keys, const uint8_t cards[5]);

/* tables.cpp: the category of every hand and hand counts per held set */

struct OddsTables {
  uint16_t game_type;
  int deck_size;
  OddsRankKeys keys;
  // category[r]: the HandRank of the 5-card hand of rank r.
  OddsTable<uint8_t> category;
  // held[k][r * HAND_RANKS + c]: how many 5-card hands hold the k-card set
  // of rank r and fall in category c (k from 0 to 4).  held[0] counts
  // every hand of the deck: the deals dealt in each category.
  OddsTable<uint32_t> held[5];
};

// Ranks every hand of the game type's deck (by its rank keys) and counts
// the hands through each held set.  threads >= 1.  Returns 0, or 1 when
// the rank keys cannot be built.
int odds_build_tables(OddsTables* tables, uint16_t game_type, int threads);
// The same from rank keys built already.
int odds_build_tables_from(OddsTables* tables, const OddsRankKeys& keys,
                           int threads);
// The category of five ascending card numbers.
uint8_t odds_category(const OddsTables* tables, const uint8_t cards[5]);

/* holds.cpp: every hold of one deal by inclusion and exclusion */

// counts[m][c]: how many draws after holding the cards of mask m (bit i is
// deal[i]) end in category c; the draws of hold m add up to
// C(deck - 5, 5 - popcount(m)).  deal[] is ascending.
struct HoldCounts {
  uint32_t counts[ODDS_HOLDS][HAND_RANKS];
};
void odds_hold_counts(const OddsTables* tables, const uint8_t deal[5],
                      HoldCounts* out);
// The number of draws of a hold of mask m: C(deck - 5, 5 - held cards).
uint64_t odds_hold_draws(int deck_size, int mask);
// The summed pay of hold m's draws, in multiples of the wager.
uint64_t odds_hold_pay(const HoldCounts* holds, int mask,
                       const int32_t pays[HAND_RANKS]);
// The hold with the highest expected win; among equal ones the one that
// keeps more cards, then the one that more often makes the higher
// categories, then the lowest mask.
int odds_best_hold(const HoldCounts* holds, int deck_size,
                   const int32_t pays[HAND_RANKS]);
// Every mask ordered best first (ties as odds_best_hold).
void odds_rank_holds(const HoldCounts* holds, int deck_size,
                     const int32_t pays[HAND_RANKS], int order[ODDS_HOLDS]);

/* analyze.cpp: the return of a game under optimal play */

struct OddsResult {
  // The return is pay / total; category c is hit with probability
  // by_rank[c] / total.  total = C(deck, 5) * scale, where scale is the
  // least common multiple of the draw counts of every hold.
  OddsWide pay;
  OddsWide by_rank[HAND_RANKS];
  OddsWide total;
  uint64_t scale;
  uint64_t deals;    // C(deck, 5)
  uint64_t classes;  // deal classes analysed
  // The deals dealt in each category, before the draw: they add up to
  // deals.
  uint64_t dealt[HAND_RANKS];
};

// Plays the best hold of every deal class.  best_holds (if not null) gets
// the mask of each class's best hold, in the order of classes.  threads
// >= 1; pays from 0 to 32767 (those of a pay-table file).  Returns 0, or 1
// for a pay out of that range.
int odds_analyze(const OddsTables* tables,
                 const std::vector<DealClass>& classes,
                 const int32_t pays[HAND_RANKS], int threads,
                 OddsResult* result, std::vector<uint8_t>* best_holds);
// The suit classes of the tables' deck (the rank keys rank suit-renamed
// hands alike), as odds_deal_classes makes them.  threads >= 1.
void odds_classes_for(const OddsTables* tables, std::vector<DealClass>* out,
                      int threads = 1);
// The game type's pay row as the door pays it (house_pays: the built-in
// row, or the configuration's once read_pay_configuration has run).
void odds_door_pays(uint16_t game_type, int32_t pays[HAND_RANKS]);

/* double_up.cpp: one double-or-nothing attempt as the door plays it */

// The dealer's card and the caller's card are two different cards of the
// unseen ones; aces count 14, suits not at all.  Counts over every ordered
// pair (dealer, caller) of the cards not removed.
struct DoubleUpOdds {
  uint64_t pairs;   // ordered pairs in all
  uint64_t higher;  // the caller's card is higher: the win doubles
  uint64_t equal;   // a standoff: the win stays
  uint64_t lower;   // the win is lost
};
// removed[]: card numbers already dealt in the hand (0 to 15 of them).
void odds_double_up(const uint8_t* removed, int removed_count,
                    DoubleUpOdds* out);

/* report.cpp: numbers and the printed analysis */

// Decimal text of a wide number.
void odds_wide_text(OddsWide value, char* out, size_t out_len);
// num / den * 100 rounded to four decimals ("99.5439"), den > 0.
void odds_percent_text(OddsWide num, OddsWide den, char* out, size_t out_len);
// The greatest common divisor.
OddsWide odds_gcd(OddsWide a, OddsWide b);
// Prints the return, house edge and categories of one game, and says so
// plainly when the table returns more than the callers wager.
void odds_print_result(FILE* out, uint16_t game_type, const char* table_name,
                       const int32_t pays[HAND_RANKS],
                       const OddsResult* result);
// Prints the Double Up attempt's odds and what it does to the return.
void odds_print_double_up(FILE* out, const OddsResult* result);
// Parses five cards ("AH KH QH JH 9C", "TS", "10S", "JK" for the joker)
// into ascending-free card numbers in the order given.  Returns 0, or 1
// with the reason.
int odds_parse_cards(const char* text, uint16_t game_type, uint8_t cards[5],
                     char* reason, size_t reason_len);
// The two-character name of a card number ("AH", "TS", "JK").
void odds_card_name(int number, char out[3]);
// Prints the 32 holds of the cards (in the order given) best first.
void odds_print_hand(FILE* out, const OddsTables* tables,
                     const uint8_t cards[5], const int32_t pays[HAND_RANKS]);

/* simulate.cpp: hands played with the door's own shuffle */

struct SimulationResult {
  uint64_t hands;
  uint64_t paid;  // multiples of the wager won without Double Up
  uint64_t by_rank[HAND_RANKS];
  // Double Up games, when the game is Double Up: every win staked once.
  uint64_t doubles, double_higher, double_equal, double_lower;
  uint64_t paid_doubling;  // multiples won when every win is staked once
};

// Deals hands with the door's seed_random, shuffle_deck and deal order, holds
// the best cards of each deal (best_holds from odds_analyze over classes)
// and draws as the door does.  held (if not null) gets each hand's held
// screen positions (bit p - 1 for position p).  Returns 0, or 1 when a deal
// matches no class.
int odds_simulate(const OddsTables* tables,
                  const std::vector<DealClass>& classes,
                  const std::vector<uint8_t>& best_holds,
                  const int32_t pays[HAND_RANKS], uint64_t hands, uint16_t seed,
                  SimulationResult* out, std::vector<uint8_t>* held);
void odds_print_simulation(FILE* out, const OddsResult* exact,
                           const int32_t pays[HAND_RANKS],
                           const SimulationResult* sim, int double_up);

/* cli.cpp: the command line */

// Runs the tool; returns the exit code (0 done, 1 a file or analysis
// failed, 2 a bad command line).
int odds_main(int argc, char** argv, FILE* out, FILE* err);
void odds_usage(FILE* to);
