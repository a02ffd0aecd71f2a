// Cards and the deck: the program's one deck, the numbers the shuffle
// draws (the secure source's pool, or the clock-seeded generator of DEAL
// CLASSIC), the fixed build order of each game type's deck and the
// shuffle.  Dealing (taking positions from 0 on) is left to the hand.
#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"
#include "poker/poker.h"

Deck game_deck;

namespace {

uint32_t rng_state;
// Until a seed is given the numbers come from the secure source.
bool seeded;

// Bytes read ahead from the secure source: one read serves many hands.
uint8_t pool[SECURE_POOL_BYTES];
size_t pool_used = SECURE_POOL_BYTES;
uint64_t pool_reads;

// The secure source failing is no reason to deal predictable cards: the
// run ends as a fatal error, which hands the caller's minutes back to the
// BBS first (and logs a failure to).
[[noreturn]] void secure_source_failed(const char* reason) {
  log_error(LOG_FATAL, settings.log_path, "Secure random source failed: %s",
            reason);
}

// Two bytes of the pool as a number from 0 to 32767, the range of the
// seeded generator: every number equally likely.
int next_secure() {
  if (pool_used + 2 > SECURE_POOL_BYTES) {
    char reason[120] = "";
    if (secure_random_fill(pool, SECURE_POOL_BYTES, reason, sizeof reason))
      secure_source_failed(reason);
    pool_used = 0;
    ++pool_reads;
  }
  int n = pool[pool_used] | (pool[pool_used + 1] << 8);
  pool_used += 2;
  return n & 0x7fff;
}

// A deck the shuffle can work on: a count that fits its slots and a real
// card at every position in use.  A position without a card would make the
// rejection sampling wait forever for it.
bool deck_usable(const Deck* deck) {
  if (deck->count < 1 || deck->count > DECK_SLOTS) return false;
  for (int p = 0; p < deck->count; ++p) {
    if (deck->values[p] == VALUE_NONE) return false;
  }
  return true;
}

}  // namespace

void seed_random(uint16_t seed) {
  rng_state = seed;
  seeded = true;
}

void use_secure_random() {
  seeded = false;
  pool_used = SECURE_POOL_BYTES;  // nothing read before is used again
}

uint64_t secure_pool_reads() {
  return pool_reads;
}

int next_random() {
  if (!seeded) return next_secure();
  rng_state = rng_state * 22695477u + 1u;
  return static_cast<int>((rng_state >> 16) & 0x7fffu);
}

uint32_t random_state() {
  return rng_state;
}

void build_deck(Deck* deck, uint16_t game_type) {
  int p = 0;
  for (uint8_t suit = SUIT_HEARTS; suit <= SUIT_CLUBS; ++suit) {
    for (uint8_t value = VALUE_ACE; value <= VALUE_KING; ++value) {
      uint8_t stored = value;
      if (value == 2 && game_type == GAME_DEUCES_WILD) {
        stored = VALUE_WILD_DEUCE;
      }
      deck->values[p] = stored;
      deck->suits[p] = suit;
      ++p;
    }
  }
  if (game_type == GAME_WILD_POKER) {
    deck->values[p] = VALUE_JOKER;
    deck->suits[p] = SUIT_JOKER;
    ++p;
  }
  deck->count = static_cast<int16_t>(p);
}

void copy_deck(Deck* dst, const Deck* src) {
  dst->count = src->count;
  for (int p = 0; p < src->count && p < DECK_SLOTS; ++p) {
    dst->values[p] = src->values[p];
    dst->suits[p] = src->suits[p];
  }
}

int shuffle_deck(Deck* deck, uint16_t game_type) {
  int passes = 0;
  // A fresh number decides every time whether another pass is made; the
  // first five tests always go on.
  while (next_random() % 10 + 5 > passes) {
    if (deck->count == 0 || !deck_usable(deck)) build_deck(deck, game_type);
    Deck scratch;
    copy_deck(&scratch, deck);
    const int count = deck->count;
    for (int placed = 0; placed < count; ++placed) {
      int i = next_random() % count;
      while (scratch.values[i] == VALUE_NONE) i = next_random() % count;
      deck->values[placed] = scratch.values[i];
      deck->suits[placed] = scratch.suits[i];
      scratch.values[i] = VALUE_NONE;
    }
    ++passes;
  }
  return passes;
}
