// The analyzer's card numbers, the dense ranks of card sets and the
// classes of deals equal up to a renaming of suits.  The cards themselves
// come from the poker code's build_deck; ranking hands is left to keys.cpp
// and tables.cpp.
#include "odds/odds.h"

uint32_t odds_set_rank(const uint8_t* cards, int k) {
  uint64_t rank = 0;
  for (int i = 0; i < k; ++i) rank += odds_binomials.c[cards[i]][i + 1];
  return static_cast<uint32_t>(rank);
}

int odds_deck_size(uint16_t game_type) {
  return game_type == GAME_WILD_POKER ? DECK_WITH_JOKER : DECK_STANDARD;
}

int odds_card(uint16_t game_type, int number, Card* card) {
  if (number < 0 || number >= odds_deck_size(game_type)) return 1;
  Deck deck{};
  build_deck(&deck, game_type);
  if (number >= deck.count) return 1;
  card->value = deck.values[number];
  card->suit = deck.suits[number];
  return 0;
}

int odds_card_number(uint8_t value, uint8_t suit) {
  if (value == VALUE_JOKER && suit == SUIT_JOKER) return ODDS_JOKER;
  if (suit < SUIT_HEARTS || suit > SUIT_CLUBS) return -1;
  if (value == VALUE_WILD_DEUCE) value = 2;
  if (value < VALUE_ACE || value > VALUE_KING) return -1;
  return (suit - SUIT_HEARTS) * ODDS_VALUES + (value - VALUE_ACE);
}

void odds_canonical(const uint8_t in[5], uint8_t out[5], uint8_t image[5]) {
  unsigned masks[ODDS_SUITS] = {0, 0, 0, 0};
  for (int i = 0; i < 5; ++i)
    if (in[i] < ODDS_JOKER)
      masks[in[i] / ODDS_VALUES] |= 1u << (in[i] % ODDS_VALUES);
  // order[j]: the old suit that becomes suit j (larger masks first).
  int order[ODDS_SUITS] = {0, 1, 2, 3};
  for (int i = 1; i < ODDS_SUITS; ++i)
    for (int j = i; j > 0 && masks[order[j]] > masks[order[j - 1]]; --j) {
      int t = order[j];
      order[j] = order[j - 1];
      order[j - 1] = t;
    }
  int new_suit[ODDS_SUITS];
  for (int j = 0; j < ODDS_SUITS; ++j) new_suit[order[j]] = j;
  uint8_t mapped[5];
  for (int i = 0; i < 5; ++i) {
    uint8_t c = in[i];
    mapped[i] =
        c >= ODDS_JOKER
            ? c
            : static_cast<uint8_t>(new_suit[c / ODDS_VALUES] * ODDS_VALUES +
                                   c % ODDS_VALUES);
    if (image) image[i] = mapped[i];
  }
  for (int i = 0; i < 5; ++i) out[i] = mapped[i];
  for (int i = 1; i < 5; ++i)
    for (int j = i; j > 0 && out[j] < out[j - 1]; --j) {
      uint8_t t = out[j];
      out[j] = out[j - 1];
      out[j - 1] = t;
    }
}

namespace {

// Deals in a class with these suit masks: the distinct ways to hand the
// masks to the four suits, 24 / (product of the factorials of repeats).
uint8_t class_weight(const unsigned masks[ODDS_SUITS]) {
  int weight = 24;
  int i = 0;
  while (i < ODDS_SUITS) {
    int j = i;
    while (j + 1 < ODDS_SUITS && masks[j + 1] == masks[i]) ++j;
    for (int f = 2; f <= j - i + 1; ++f) weight /= f;
    i = j + 1;
  }
  return static_cast<uint8_t>(weight);
}

}  // namespace

namespace {

// Appends the classes whose highest card is top, in colexicographic order.
void classes_topped(int top, std::vector<DealClass>* out) {
  // The suits' value masks, 16 bits a suit, or-ed in card by card.
  uint64_t bit[ODDS_MAX_DECK];
  for (int n = 0; n < ODDS_MAX_DECK; ++n)
    bit[n] = n < ODDS_JOKER
                 ? uint64_t{1} << (16 * (n / ODDS_VALUES) + n % ODDS_VALUES)
                 : 0;
  uint8_t c[5];
  c[4] = static_cast<uint8_t>(top);
  for (c[3] = 3; c[3] < c[4]; ++c[3]) {
    uint64_t m3 = bit[c[4]] | bit[c[3]];
    for (c[2] = 2; c[2] < c[3]; ++c[2]) {
      uint64_t m2 = m3 | bit[c[2]];
      for (c[1] = 1; c[1] < c[2]; ++c[1]) {
        uint64_t m1 = m2 | bit[c[1]];
        for (c[0] = 0; c[0] < c[1]; ++c[0]) {
          uint64_t m = m1 | bit[c[0]];
          unsigned masks[ODDS_SUITS] = {static_cast<unsigned>(m & 0xFFFF),
                                        static_cast<unsigned>(m >> 16 & 0xFFFF),
                                        static_cast<unsigned>(m >> 32 & 0xFFFF),
                                        static_cast<unsigned>(m >> 48)};
          if (masks[0] < masks[1] || masks[1] < masks[2] || masks[2] < masks[3])
            continue;
          DealClass k;
          for (int i = 0; i < 5; ++i) k.cards[i] = c[i];
          k.weight = class_weight(masks);
          out->push_back(k);
        }
      }
    }
  }
}

}  // namespace

void odds_deal_classes(int deck_size, std::vector<DealClass>* out,
                       int threads) {
  // The classes of a deck are those of a deck one card shorter followed by
  // the classes topped by its last card: what out holds already serves.
  int have = out->empty() ? 0 : out->back().cards[4] + 1;
  if (have >= deck_size) {
    size_t keep = 0;
    while (keep < out->size() && (*out)[keep].cards[4] < deck_size) ++keep;
    out->resize(keep);
    return;
  }
  // Each highest card on its own, the larger (longer) ones first.
  std::vector<std::vector<DealClass>> topped(deck_size);
  odds_share_work(threads, deck_size - have, 1,
                  [&](int, uint64_t first, uint64_t end) {
                    for (uint64_t i = first; i < end; ++i) {
                      int top = deck_size - 1 - static_cast<int>(i);
                      if (top >= 4) classes_topped(top, &topped[top]);
                    }
                  });
  out->reserve(deck_size == DECK_WITH_JOKER ? 150891 : 134459);
  for (const std::vector<DealClass>& part : topped)
    out->insert(out->end(), part.begin(), part.end());
}

void odds_every_deal(int deck_size, std::vector<DealClass>* out) {
  out->clear();
  out->reserve(odds_choose(deck_size, 5));
  uint8_t c[5];
  for (c[4] = 4; c[4] < deck_size; ++c[4])
    for (c[3] = 3; c[3] < c[4]; ++c[3])
      for (c[2] = 2; c[2] < c[3]; ++c[2])
        for (c[1] = 1; c[1] < c[2]; ++c[1])
          for (c[0] = 0; c[0] < c[1]; ++c[0]) {
            DealClass k;
            for (int i = 0; i < 5; ++i) k.cards[i] = c[i];
            k.weight = 1;
            out->push_back(k);
          }
}

void odds_unrank_set(uint64_t r, int k, uint8_t* cards) {
  for (int i = k - 1; i >= 0; --i) {
    int c = i;
    while (odds_binomials.c[c + 1][i + 1] <= r) ++c;
    cards[i] = static_cast<uint8_t>(c);
    r -= odds_binomials.c[c][i + 1];
  }
}

void odds_next_set(uint8_t* cards, int k) {
  int i = 0;
  while (i + 1 < k && cards[i] + 1 == cards[i + 1]) {
    cards[i] = static_cast<uint8_t>(i);
    ++i;
  }
  if (k > 0) ++cards[i];
}
