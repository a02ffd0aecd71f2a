// Cards and the deck: the program's one deck, the deck's random-number
// generator, the fixed build order of each game type's deck and the
// shuffle.  Dealing (taking positions from 0 on) is left to the hand.
#include "poker/poker.h"

Deck game_deck;

namespace {

uint32_t rng_state;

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
}

int next_random() {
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
