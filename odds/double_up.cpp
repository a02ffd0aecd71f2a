// The odds of one Double Up attempt as the door plays it: the dealer's card
// and the card the caller turns are two different cards from the deck
// positions after the hand, compared by value with aces high and suits not
// at all.  Which cards the hand used is the caller's input; the return of
// the game is analyze.cpp's.
#include "odds/odds.h"

namespace {

// The value a Double Up card is compared by: aces count 14.
int double_up_value(uint8_t value) {
  return value == VALUE_ACE ? 14 : value;
}

}  // namespace

void odds_double_up(const uint8_t* removed, int removed_count,
                    DoubleUpOdds* out) {
  Deck deck{};
  build_deck(&deck, GAME_DOUBLE_UP);
  int seen[ODDS_MAX_DECK] = {};
  for (int i = 0; i < removed_count; ++i)
    if (removed[i] < deck.count) seen[removed[i]] = 1;
  *out = DoubleUpOdds{};
  for (int dealer = 0; dealer < deck.count; ++dealer) {
    if (seen[dealer]) continue;
    int d = double_up_value(deck.values[dealer]);
    for (int mine = 0; mine < deck.count; ++mine) {
      if (seen[mine] || mine == dealer) continue;
      int k = double_up_value(deck.values[mine]);
      ++out->pairs;
      if (k > d)
        ++out->higher;
      else if (k == d)
        ++out->equal;
      else
        ++out->lower;
    }
  }
}
