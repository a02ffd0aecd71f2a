// The sysop's odds analyzer: the exact return of every game style under
// best play, worked out on the door's own cards, evaluation and pay tables
// (poker/poker.h).  This header is the map of odds/; the tool's entry is
// odds/main.cpp, which only hands the command line to odds_main.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "poker/poker.h"

__extension__ typedef unsigned __int128 OddsWide;
__extension__ typedef __int128 OddsSignedWide;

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

// C(n, k) for 0 <= n <= 64 and 0 <= k <= 5 (0 outside).
uint64_t odds_choose(int n, int k);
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
// The classes of every 5-card deal of the deck; their weights add up to
// C(deck, 5).  134,459 classes for 52 cards.
void odds_deal_classes(int deck_size, std::vector<DealClass>* out);
// Every deal of the deck as a class of its own (weight 1), for rules that
// would not treat the suits alike.
void odds_every_deal(int deck_size, std::vector<DealClass>* out);

/* tables.cpp: the category of every hand and hand counts per held set */

struct OddsTables {
  uint16_t game_type;
  int deck_size;
  // category[r]: the HandRank of the 5-card hand of rank r.
  std::vector<uint8_t> category;
  // held[k][r * HAND_RANKS + c]: how many 5-card hands hold the k-card set
  // of rank r and fall in category c (k from 0 to 4).
  std::vector<uint32_t> held[5];
  // 1 when every hand ranks as its suit-renamed canonical form.
  int suits_alike;
};

// Ranks every hand of the game type's deck with evaluate_hand and counts
// the hands through each held set.  threads >= 1.  Returns 0.
int odds_build_tables(OddsTables* tables, uint16_t game_type, int threads);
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
};

// Plays the best hold of every deal class.  best_holds (if not null) gets
// the mask of each class's best hold, in the order of classes.  threads
// >= 1.  Returns 0.
int odds_analyze(const OddsTables* tables,
                 const std::vector<DealClass>& classes,
                 const int32_t pays[HAND_RANKS], int threads,
                 OddsResult* result, std::vector<uint8_t>* best_holds);
// The classes that suit the tables: suit classes when suits_alike, else
// every deal.
void odds_classes_for(const OddsTables* tables, std::vector<DealClass>* out);
// The game type's own pay row from the door's pay_table.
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

/* paytable.cpp: the plain text pay-table file */

struct OddsPayFile {
  int32_t pays[HAND_RANKS];
  int game_type;  // -1 when the file names none
};
// Parses the text of a pay-table file.  Returns 0, or 1 with the reason
// (line number and what is wrong) in reason[].
int odds_parse_paytable(const char* text, OddsPayFile* out, char* reason,
                        size_t reason_len);
// Reads and parses the file at path.  Returns 0 or 1 as above.
int odds_read_paytable(const char* path, OddsPayFile* out, char* reason,
                       size_t reason_len);
// The file's name of a category ("ROYAL_FLUSH"), or null.
const char* odds_rank_key(int rank);
// A game type from "draw", "double", "wild", "deuces" (also "draw_poker"
// and the like, or 0 to 3), or -1.
int odds_parse_game(const char* word);

/* report.cpp: numbers and the printed analysis */

// Decimal text of a wide number.
void odds_wide_text(OddsWide value, char* out, size_t out_len);
// num / den * 100 rounded to four decimals ("99.5439"), den > 0.
void odds_percent_text(OddsWide num, OddsWide den, char* out, size_t out_len);
// The greatest common divisor.
OddsWide odds_gcd(OddsWide a, OddsWide b);
// Prints the return, house edge and categories of one game.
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
