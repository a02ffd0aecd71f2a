// Hand ranking: the named hands of every game type as one table, the pay
// and name tables, and exhaustive passes over every five-card hand of each
// deck, checked for the standard counts, the rules' invariants and
// agreement with the plain reference ranking.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "poker/poker.h"
#include "poker/reference_eval.h"

namespace {

// Parses "AH KD 10S 2C JO" (ranks A 2-10 J Q K, suits H D S C, JO the
// joker) into hand positions 1 to 5.  In Deuces Wild a 2 is stored as the
// deck stores it, value 15.
Hand parse_hand(const char* text, uint16_t game) {
  Hand h{};
  int p = 1;
  const char* c = text;
  while (*c && p <= 5) {
    while (*c == ' ') ++c;
    if (c[0] == 'J' && c[1] == 'O') {
      h.values[p] = VALUE_JOKER;
      h.suits[p] = SUIT_JOKER;
      c += 2;
      ++p;
      continue;
    }
    int v = 0;
    if (*c == 'A')
      v = 1, ++c;
    else if (*c == 'J')
      v = 11, ++c;
    else if (*c == 'Q')
      v = 12, ++c;
    else if (*c == 'K')
      v = 13, ++c;
    else {
      while (*c >= '0' && *c <= '9') v = v * 10 + (*c++ - '0');
    }
    int s = 0;
    switch (*c++) {
      case 'H':
        s = SUIT_HEARTS;
        break;
      case 'D':
        s = SUIT_DIAMONDS;
        break;
      case 'S':
        s = SUIT_SPADES;
        break;
      case 'C':
        s = SUIT_CLUBS;
        break;
      default:
        ADD_FAILURE() << "bad card in " << text;
    }
    if (v == 2 && game == GAME_DEUCES_WILD) v = VALUE_WILD_DEUCE;
    h.values[p] = static_cast<uint8_t>(v);
    h.suits[p] = static_cast<uint8_t>(s);
    ++p;
  }
  EXPECT_EQ(p, 6) << "not five cards: " << text;
  return h;
}

struct NamedHand {
  uint16_t game;
  const char* cards;
  HandRank rank;
};

const NamedHand named_hands[] = {
    // Draw Poker and Double Up
    {GAME_DRAW_POKER, "AH 2D 3S 4C 5H", HAND_STRAIGHT},
    {GAME_DRAW_POKER, "10H JD QS KC AH", HAND_STRAIGHT},
    {GAME_DRAW_POKER, "QH KD AS 2C 3H", HAND_NOTHING},
    {GAME_DRAW_POKER, "10H JH QH KH AH", HAND_ROYAL_FLUSH},
    {GAME_DRAW_POKER, "9H 10H JH QH KH", HAND_STRAIGHT_FLUSH},
    {GAME_DRAW_POKER, "2H 3H 4H 5H 6H", HAND_STRAIGHT_FLUSH},
    {GAME_DRAW_POKER, "AH AD 3S 7C 9H", HAND_JACKS_OR_BETTER},
    {GAME_DRAW_POKER, "10H 10D 3S 7C 9H", HAND_NOTHING},
    {GAME_DRAW_POKER, "JH JD 4S 4C 4H", HAND_FULL_HOUSE},
    {GAME_DRAW_POKER, "2H 2D 2S 2C 6H", HAND_FOUR_OF_A_KIND},
    {GAME_DRAW_POKER, "3H 3D 9S 9C KH", HAND_TWO_PAIR},
    {GAME_DRAW_POKER, "5H 7D 7S 7C KH", HAND_THREE_OF_A_KIND},
    {GAME_DRAW_POKER, "2S 5S 8S JS KS", HAND_FLUSH},
    {GAME_DOUBLE_UP, "KH KD 3S 7C 9H", HAND_JACKS_OR_BETTER},
    {GAME_DOUBLE_UP, "AC 2C 3C 4C 5C", HAND_STRAIGHT_FLUSH},
    {GAME_DOUBLE_UP, "10H JD QS KC 2H", HAND_NOTHING},
    // Wild Poker
    {GAME_WILD_POKER, "JO 10D JD QD KD", HAND_ROYAL_FLUSH},
    {GAME_WILD_POKER, "JO AH 10H JH QH", HAND_ROYAL_FLUSH},
    {GAME_WILD_POKER, "JO KH KD KS KC", HAND_FIVE_OF_A_KIND},
    {GAME_WILD_POKER, "JO AH AD AS 9C", HAND_FOUR_OF_A_KIND},
    {GAME_WILD_POKER, "JO AH AD 7S 7C", HAND_FULL_HOUSE},
    {GAME_WILD_POKER, "JO AS 2S 3S 5S", HAND_STRAIGHT_FLUSH},
    {GAME_WILD_POKER, "JO AS 2S 3H 5S", HAND_STRAIGHT},
    {GAME_WILD_POKER, "JO JH JD 3S 5C", HAND_THREE_OF_A_KIND},
    {GAME_WILD_POKER, "JO JH 4D 3S 9C", HAND_NOTHING},
    {GAME_WILD_POKER, "4H 4D 9S 9C KH", HAND_TWO_PAIR},
    {GAME_WILD_POKER, "AH AD 3S 7C 9H", HAND_NOTHING},
    {GAME_WILD_POKER, "JO 9H 10H JH QH", HAND_STRAIGHT_FLUSH},
    // Deuces Wild
    {GAME_DEUCES_WILD, "2H 2D 2S 2C 7H", HAND_FOUR_DEUCES},
    {GAME_DEUCES_WILD, "2H 2D 2S AC JC", HAND_ROYAL_FLUSH_WITH_WILD},
    {GAME_DEUCES_WILD, "2H 2D 2S 9C KC", HAND_STRAIGHT_FLUSH},
    {GAME_DEUCES_WILD, "2H 2D 2S AC 5C", HAND_STRAIGHT_FLUSH},
    {GAME_DEUCES_WILD, "2H 2D 2S AC 6C", HAND_FOUR_OF_A_KIND},
    {GAME_DEUCES_WILD, "2H 2D 2S 7C 7H", HAND_FIVE_OF_A_KIND},
    {GAME_DEUCES_WILD, "2H 2D 10S QS KS", HAND_ROYAL_FLUSH_WITH_WILD},
    {GAME_DEUCES_WILD, "2H 2D AS QH KS", HAND_STRAIGHT},
    {GAME_DEUCES_WILD, "2H 2D 3S 5S 7S", HAND_STRAIGHT_FLUSH},
    {GAME_DEUCES_WILD, "2H 2D 9S 9C 4H", HAND_FOUR_OF_A_KIND},
    {GAME_DEUCES_WILD, "2H 2D 9S 9C 9H", HAND_FIVE_OF_A_KIND},
    {GAME_DEUCES_WILD, "2H 8D 8S 9C 9H", HAND_FULL_HOUSE},
    {GAME_DEUCES_WILD, "2H 8D 9S 9C 9H", HAND_FOUR_OF_A_KIND},
    {GAME_DEUCES_WILD, "2H 3D 4S 5C 6H", HAND_STRAIGHT},
    {GAME_DEUCES_WILD, "2H 3D 7S JC 9H", HAND_NOTHING},
    {GAME_DEUCES_WILD, "10C JC QC KC AC", HAND_ROYAL_FLUSH},
    {GAME_DEUCES_WILD, "3H 3D 7S 7C 9H", HAND_NOTHING},
    {GAME_DEUCES_WILD, "2H 4D 5S 9C 9H", HAND_THREE_OF_A_KIND},
};

TEST(Evaluate, NamedHands) {
  for (const NamedHand& c : named_hands) {
    const Hand h = parse_hand(c.cards, c.game);
    EXPECT_EQ(evaluate_hand(&h, c.game), c.rank)
        << game_type_names[c.game] << ": " << c.cards;
    EXPECT_EQ(reference::evaluate(&h, c.game), c.rank)
        << "reference, " << game_type_names[c.game] << ": " << c.cards;
  }
}

TEST(Evaluate, OrderOfCardsDoesNotMatter) {
  // Every permutation of each named hand ranks the same.
  const int perms[][5] = {
      {5, 4, 3, 2, 1}, {2, 1, 4, 5, 3}, {3, 5, 1, 4, 2}, {4, 3, 5, 1, 2}};
  for (const NamedHand& c : named_hands) {
    const Hand h = parse_hand(c.cards, c.game);
    for (const auto& perm : perms) {
      Hand q{};
      for (int p = 1; p <= 5; ++p) {
        q.values[p] = h.values[perm[p - 1]];
        q.suits[p] = h.suits[perm[p - 1]];
      }
      EXPECT_EQ(evaluate_hand(&q, c.game), c.rank) << c.cards;
    }
  }
}

// The payouts themselves are pinned through what the door shows and pays
// (the odds screen, the end-to-end hands); here only the lookup's edges
// and the names.
TEST(Tables, PayLookupOutOfRangeAndNames) {
  EXPECT_EQ(pay_multiplier(4, HAND_ROYAL_FLUSH), 0);
  EXPECT_EQ(pay_multiplier(GAME_DRAW_POKER, 13), 0);

  const char* games[] = {"Draw Poker", "Double Up", "Wild Poker",
                         "Deuces Wild"};
  for (int g = 0; g < GAME_TYPES; ++g) {
    EXPECT_STREQ(game_type_names[g], games[g]);
  }
  const char* hands[] = {"",
                         "Jacks or Better",
                         "Two Pair",
                         "Three of a Kind",
                         "Straight",
                         "Flush",
                         "Full House",
                         "Four of a Kind",
                         "Straight Flush",
                         "Five of a Kind",
                         "Royal Flush with Wild",
                         "Four Deuces",
                         "Royal Flush"};
  for (int r = 0; r < HAND_RANKS; ++r) EXPECT_STREQ(hand_names[r], hands[r]);
}

// Every five-card hand of the game's deck: ranks counted by the fast
// evaluation, hands counted by wild cards, and any disagreement with the
// reference counted.  Also tracks the least rank of a hand with two wild
// cards.
struct Census {
  long ranks[HAND_RANKS];
  long total;
  long mismatches;
  std::string first_mismatch;
  int least_with_two_wild;
};

Census census(uint16_t game) {
  Census c{};
  c.least_with_two_wild = HAND_RANKS;
  Deck d{};
  build_deck(&d, game);
  const int n = d.count;
  auto wild = [&](int p) {
    return d.values[p] == VALUE_JOKER ||
           (game == GAME_DEUCES_WILD && d.values[p] == VALUE_WILD_DEUCE);
  };
  Hand h{};
  int idx[5];
  for (idx[0] = 0; idx[0] < n; ++idx[0]) {
    for (idx[1] = idx[0] + 1; idx[1] < n; ++idx[1]) {
      for (idx[2] = idx[1] + 1; idx[2] < n; ++idx[2]) {
        for (idx[3] = idx[2] + 1; idx[3] < n; ++idx[3]) {
          for (idx[4] = idx[3] + 1; idx[4] < n; ++idx[4]) {
            int wilds = 0;
            for (int k = 0; k < 5; ++k) {
              h.values[k + 1] = d.values[idx[k]];
              h.suits[k + 1] = d.suits[idx[k]];
              wilds += wild(idx[k]);
            }
            const HandRank r = evaluate_hand(&h, game);
            c.ranks[r]++;
            c.total++;
            if (wilds == 2 && r < c.least_with_two_wild) {
              c.least_with_two_wild = r;
            }
            const HandRank ref = reference::evaluate(&h, game);
            if (ref != r) {
              if (c.mismatches++ == 0) {
                for (int k = 1; k <= 5; ++k) {
                  c.first_mismatch += std::to_string(h.values[k]) + "/" +
                                      std::to_string(h.suits[k]) + " ";
                }
                c.first_mismatch += "fast " + std::to_string(r) +
                                    " reference " + std::to_string(ref);
              }
            }
          }
        }
      }
    }
  }
  return c;
}

TEST(EvaluateExhaustive, DrawPokerStandardCounts) {
  const Census c = census(GAME_DRAW_POKER);
  EXPECT_EQ(c.mismatches, 0) << c.first_mismatch;
  EXPECT_EQ(c.total, 2598960);
  const long expected[HAND_RANKS] = {
      2062860, 337920, 123552, 54912, 10200, 5108, 3744, 624, 36, 0, 0, 0, 4};
  for (int r = 0; r < HAND_RANKS; ++r) {
    EXPECT_EQ(c.ranks[r], expected[r]) << hand_names[r] << " (" << r << ")";
  }
}

TEST(EvaluateExhaustive, WildPokerInvariants) {
  const Census c = census(GAME_WILD_POKER);
  EXPECT_EQ(c.mismatches, 0) << c.first_mismatch;
  EXPECT_EQ(c.total, 2869685);  // C(53,5)
  EXPECT_EQ(c.ranks[HAND_JACKS_OR_BETTER], 0);
  EXPECT_EQ(c.ranks[HAND_ROYAL_FLUSH_WITH_WILD], 0);
  EXPECT_EQ(c.ranks[HAND_FOUR_DEUCES], 0);
  // Five of a kind needs the joker and four of one value: 13 hands.
  EXPECT_EQ(c.ranks[HAND_FIVE_OF_A_KIND], 13);
  // Natural royals (4) plus joker royals (4 suits x 5 missing cards).
  EXPECT_EQ(c.ranks[HAND_ROYAL_FLUSH], 24);
  EXPECT_GT(c.ranks[HAND_TWO_PAIR], 0);
}

TEST(EvaluateExhaustive, DeucesWildInvariants) {
  const Census c = census(GAME_DEUCES_WILD);
  EXPECT_EQ(c.mismatches, 0) << c.first_mismatch;
  EXPECT_EQ(c.total, 2598960);
  EXPECT_EQ(c.ranks[HAND_TWO_PAIR], 0);
  EXPECT_EQ(c.ranks[HAND_JACKS_OR_BETTER], 0);
  // Four deuces with any of the other 48 cards.
  EXPECT_EQ(c.ranks[HAND_FOUR_DEUCES], 48);
  // Natural royals only: ten to ace of one suit holds no two.
  EXPECT_EQ(c.ranks[HAND_ROYAL_FLUSH], 4);
  EXPECT_GE(c.least_with_two_wild, HAND_THREE_OF_A_KIND);
  EXPECT_GT(c.ranks[HAND_ROYAL_FLUSH_WITH_WILD], 0);
}

}  // namespace
