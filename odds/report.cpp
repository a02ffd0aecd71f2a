// The analyzer's printed figures: exact fractions and rounded decimals of
// wide numbers, the report of one game style, the Double Up attempt, and
// the holds of one hand.  Working the figures out is left to analyze.cpp,
// holds.cpp and double_up.cpp.
#include <cctype>
#include <cstring>

#include "odds/odds.h"

namespace {

using SignedWide = OddsSignedWide;

// Decimal text of num / den rounded to `places` decimals (den > 0).
void decimal_text(OddsWide num, OddsWide den, int places, char* out,
                  size_t out_len) {
  // Rounds half up in whole numbers: q is floor(num / den * unit + 1/2), with both sides doubled
  // so that the half stays whole. For 2 / 3 to 4 places unit is 10000, and (2 * 10000 * 2 + 3) / 6
  // gives 6667, printed as 0.6667. num * unit * 2 + den has to fit OddsWide, so more places leave
  // less room for num.
  OddsWide unit = 1;
  for (int i = 0; i < places; ++i) unit *= 10;
  OddsWide q = (num * unit * 2 + den) / (den * 2);
  char digits[96];
  odds_wide_text(q / unit, digits, sizeof digits);
  size_t at = std::strlen(digits);
  if (places > 0) {
    digits[at++] = '.';
    OddsWide f = q % unit;
    // Filled from the right, so that zeros just after the point are kept: 1 / 20 to 4 places has f
    // = 500 and prints 0.0500.
    for (int i = places - 1; i >= 0; --i) {
      digits[at + i] = static_cast<char>('0' + static_cast<int>(f % 10));
      f /= 10;
    }
    at += places;
  }
  digits[at] = '\0';
  std::snprintf(out, out_len, "%s", digits);
}

// num / den reduced, as "num/den".
void fraction_text(OddsWide num, OddsWide den, char* out, size_t out_len) {
  // A zero numerator gives g = den, so the text is a plain 0. g is 0 just when both numbers are,
  // and becomes 1 to keep the divisions below defined. 6 / 4 prints as 3/2, and 8 / 4 as 2 without
  // a denominator.
  OddsWide g = odds_gcd(num, den);
  if (g == 0) g = 1;
  char a[48];
  char b[48];
  odds_wide_text(num / g, a, sizeof a);
  odds_wide_text(den / g, b, sizeof b);
  if (den / g == 1)
    std::snprintf(out, out_len, "%s", a);
  else
    std::snprintf(out, out_len, "%s/%s", a, b);
}

const char* rank_title(int rank) {
  return rank == HAND_NOTHING ? "Nothing" : hand_names[rank];
}

}  // namespace

// Digits come out lowest first and are copied backwards; the do loop runs once even for zero,
// which prints as 0. A short buffer keeps the leading digits: 12345 with out_len 4 gives 123. With
// out_len 0 nothing is written.
void odds_wide_text(OddsWide value, char* out, size_t out_len) {
  char digits[48];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value);
  size_t i = 0;
  for (; n > 0 && i + 1 < out_len; ++i) out[i] = digits[--n];
  if (out_len) out[i < out_len ? i : out_len - 1] = '\0';
}

// The factor 100 goes in before the division so that no digits are lost: 1 / 3 gives 33.3333. It
// also takes two digits of the room decimal_text needs for num.
void odds_percent_text(OddsWide num, OddsWide den, char* out, size_t out_len) {
  decimal_text(num * 100, den, 4, out, out_len);
}

// Euclid's algorithm. The order of the arguments does not matter, since a smaller a is swapped
// over by the first pass: 12, 18 becomes 18, 12, then 12, 6, then 6, 0. If one number is 0 the
// other is returned, so two zeros give 0, which fraction_text has to catch.
OddsWide odds_gcd(OddsWide a, OddsWide b) {
  while (b) {
    OddsWide t = a % b;
    a = b;
    b = t;
  }
  return a;
}

void odds_print_result(FILE* out, uint16_t game_type, const char* table_name,
                       const int32_t pays[HAND_RANKS], const OddsResult* r) {
  char text[128];
  char deals[48];
  odds_wide_text(r->deals, deals, sizeof deals);
  std::fprintf(out, "%s, %s (%d cards)\n", game_type_names[game_type],
               table_name, odds_deck_size(game_type));
  std::fprintf(out,
               "  Deals analysed: %llu classes standing for all %s deals\n",
               static_cast<unsigned long long>(r->classes), deals);
  fraction_text(r->pay, r->total, text, sizeof text);
  char percent[48];
  odds_percent_text(r->pay, r->total, percent, sizeof percent);
  std::fprintf(out, "  Return under optimal play: %s = %s %%\n", text, percent);
  // The house keeps 100 - return minutes of every 100 wagered.
  SignedWide edge =
      static_cast<SignedWide>(r->total) - static_cast<SignedWide>(r->pay);
  // The digits are printed from the absolute value and the minus sign separately, as the text
  // routines take no sign. With total 100 and pay 101 the edge is -1 and the line reads -1.0000.
  OddsWide magnitude = static_cast<OddsWide>(edge < 0 ? -edge : edge);
  odds_percent_text(magnitude, r->total, percent, sizeof percent);
  std::fprintf(out, "  House edge: %s%s minutes per 100 minutes wagered%s\n",
               edge < 0 ? "-" : "", percent,
               edge < 0 ? " (the caller gains)" : "");
  if (edge < 0)
    std::fprintf(out,
                 "  This table returns more than 100 %%: played well, callers "
                 "win minutes\n  from the BBS in the long run.\n");
  // The title takes its copy of the deal count here because the loop below writes each row's
  // figure into the same deals buffer.
  char deals_title[64];
  std::snprintf(deals_title, sizeof deals_title, "Deals of %s", deals);
  std::fprintf(out, "  %-22s %5s  %-14s %-20s %s\n", "Category after draw",
               "Pays", "Probability", deals_title, "Of return");
  for (int c = HAND_RANKS - 1; c >= 0; --c) {
    // A row is dropped if the category neither occurs nor pays. One that pays but does not occur
    // stays, with zeros, so the pay table is shown whole.
    if (r->by_rank[c] == 0 && pays[c] == 0) continue;
    char prob[48];
    char share[48];
    decimal_text(r->by_rank[c], r->total, 10, prob, sizeof prob);
    // by_rank counts in units of r->total; dividing by r->scale instead turns it into a number of
    // deals, which need not be whole, hence the 4 decimals.
    decimal_text(r->by_rank[c], r->scale, 4, deals, sizeof deals);
    // The share is probability times pay, on the same scale as the return above, not a part of
    // r->pay: probability 0.25 at pay 3 shows 75.0000 %.
    odds_percent_text(r->by_rank[c] * static_cast<OddsWide>(pays[c]), r->total,
                      share, sizeof share);
    std::fprintf(out, "  %-22s %5d  %-14s %-20s %s %%\n", rank_title(c),
                 static_cast<int>(pays[c]), prob, deals, share);
  }
  // The deals themselves, before any card is held or drawn.
  std::fprintf(out, "  %-22s %7s  %s\n", "Category as dealt", "Deals",
               "Probability");
  // Added up from the categories rather than copied from r->deals, so the last row shows what the
  // column really sums to.
  uint64_t all = 0;
  for (int c = HAND_RANKS - 1; c >= 0; --c) {
    all += r->dealt[c];
    if (r->dealt[c] == 0 && pays[c] == 0) continue;
    char prob[48];
    // Here the denominator is r->deals, because dealt counts each deal once, without the weighting
    // that by_rank carries.
    decimal_text(r->dealt[c], r->deals, 10, prob, sizeof prob);
    std::fprintf(out, "  %-22s %7llu  %s\n", rank_title(c),
                 static_cast<unsigned long long>(r->dealt[c]), prob);
  }
  std::fprintf(out, "  %-22s %7llu\n", "Every deal",
               static_cast<unsigned long long>(all));
}

void odds_print_double_up(FILE* out, const OddsResult* r) {
  DoubleUpOdds fresh;
  // No cards are passed as seen, so the counts are for a full deck.
  odds_double_up(nullptr, 0, &fresh);
  char ev[100];
  // A higher card returns 2W, a standoff W and a lower card nothing. Whenever higher equals lower
  // and the three counts make up pairs, the fraction reduces to 1: 5, 2 and 5 of 12 pairs give (10
  // + 2) / 12.
  fraction_text(2 * fresh.higher + fresh.equal, fresh.pairs, ev, sizeof ev);
  std::fprintf(out, "  Double Up, one double-or-nothing attempt on a win W:\n");
  std::fprintf(out,
               "    dealer's card against the caller's card, %llu ordered "
               "pairs of a full deck:\n",
               static_cast<unsigned long long>(fresh.pairs));
  std::fprintf(out, "    higher %llu, standoff %llu, lower %llu\n",
               static_cast<unsigned long long>(fresh.higher),
               static_cast<unsigned long long>(fresh.equal),
               static_cast<unsigned long long>(fresh.lower));
  std::fprintf(out,
               "    expected result: (2 x %llu + %llu) / %llu x W = %s x W\n",
               static_cast<unsigned long long>(fresh.higher),
               static_cast<unsigned long long>(fresh.equal),
               static_cast<unsigned long long>(fresh.pairs), ev);
  std::fprintf(out,
               "    both cards come from the same unseen cards, so after any "
               "hand higher and\n    lower are equally likely and the "
               "attempt is worth exactly W on average\n");
  char percent[48];
  // The same pay / total as in odds_print_result: an attempt worth W on average leaves the return
  // where it was.
  odds_percent_text(r->pay, r->total, percent, sizeof percent);
  std::fprintf(
      out,
      "    return when every win is staked once: %s %%\n"
      "    (unchanged: Double Up changes only the spread of results)\n",
      percent);
}

void odds_card_name(int number, char out[3]) {
  // Tested first because the joker has no value and suit to take apart. Other numbers run through
  // the values of one suit before the next: with 13 values, 22 is 13 + 9, the ten of the second
  // suit, TD.
  if (number == ODDS_JOKER) {
    out[0] = 'J';
    out[1] = 'K';
    out[2] = '\0';
    return;
  }
  static const char values[] = "A23456789TJQK";
  static const char suits[] = "HDSC";
  out[0] = values[number % ODDS_VALUES];
  out[1] = suits[number / ODDS_VALUES];
  out[2] = '\0';
}

int odds_parse_cards(const char* text, uint16_t game_type, uint8_t cards[5],
                     char* reason, size_t reason_len) {
  // Cards are stored in the order given; odds_print_hand does its own sorting. A return of 1
  // leaves the cause in reason and may leave cards partly filled, so the caller must not use them
  // then.
  int n = 0;
  const char* p = text;
  int used[ODDS_MAX_DECK] = {};
  for (;;) {
    while (*p == ' ' || *p == ',' || *p == '\t') ++p;
    if (!*p) break;
    char word[16];
    size_t len = 0;
    while (p[len] && p[len] != ' ' && p[len] != ',' && p[len] != '\t') ++len;
    // Checked before the copy, so that word has room for its terminator; the message quotes the
    // text itself, as word is not filled yet.
    if (len >= sizeof word) {
      std::snprintf(reason, reason_len, "\"%.15s...\" is not a card", p);
      return 1;
    }
    // Upper case here lets the comparisons below accept either case. The cast matters because
    // toupper is undefined for a negative char.
    for (size_t i = 0; i < len; ++i)
      word[i] =
          static_cast<char>(std::toupper(static_cast<unsigned char>(p[i])));
    word[len] = '\0';
    p += len;
    int number = -1;
    if (!std::strcmp(word, "JK") || !std::strcmp(word, "JOKER") ||
        !std::strcmp(word, "X")) {
      number = ODDS_JOKER;
    } else {
      const char* s = word;
      // Counts from 1 for the ace, so that 0 can mean an unknown value. Ten may be written T or
      // 10, the one value of two characters; a 1 without the 0 is in no list and is refused.
      int value = 0;
      if (s[0] == '1' && s[1] == '0') {
        value = 10;
        s += 2;
      } else if (s[0]) {
        const char* at = std::strchr("A23456789TJQK", s[0]);
        if (at) value = static_cast<int>(at - "A23456789TJQK") + 1;
        ++s;
      }
      // The suit must be the last character, so 10HD is refused. The test of s[0] is needed too:
      // strchr would find the list's own terminator for an empty rest.
      const char* suit = s[0] && !s[1] ? std::strchr("HDSC", s[0]) : nullptr;
      if (value && suit)
        number = static_cast<int>(suit - "HDSC") * ODDS_VALUES + value - 1;
    }
    if (number < 0) {
      std::snprintf(reason, reason_len,
                    "\"%s\" is not a card (value A, K, Q, J, T or 10, 9 to 2, "
                    "then suit H, D, S or C; JK the joker)",
                    word);
      return 1;
    }
    if (number >= odds_deck_size(game_type)) {
      std::snprintf(reason, reason_len, "the %s deck has no joker",
                    game_type_names[game_type]);
      return 1;
    }
    // A repeat is looked for before the count, so a sixth card that repeats an earlier one is
    // reported as given twice.
    if (used[number]) {
      std::snprintf(reason, reason_len, "%s is given twice", word);
      return 1;
    }
    // Must stand before the store below, which would otherwise write past cards[4].
    if (n == 5) {
      std::snprintf(reason, reason_len, "more than five cards");
      return 1;
    }
    used[number] = 1;
    cards[n++] = static_cast<uint8_t>(number);
  }
  // Empty text or bare separators end up here too, with 0 given.
  if (n != 5) {
    std::snprintf(reason, reason_len, "five cards are needed, %d given", n);
    return 1;
  }
  return 0;
}

void odds_print_hand(FILE* out, const OddsTables* t, const uint8_t cards[5],
                     const int32_t pays[HAND_RANKS]) {
  // sorted[i] = cards[from[i]], ascending.
  int from[5] = {0, 1, 2, 3, 4};
  // An insertion sort that moves indexes and leaves cards alone: the tables are used with the
  // sorted hand, the printing with the order given. Cards 30, 5, 17, 2, 40 give from = 3, 1, 2, 0,
  // 4.
  for (int i = 1; i < 5; ++i)
    for (int j = i; j > 0 && cards[from[j]] < cards[from[j - 1]]; --j) {
      int x = from[j];
      from[j] = from[j - 1];
      from[j - 1] = x;
    }
  uint8_t sorted[5];
  for (int i = 0; i < 5; ++i) sorted[i] = cards[from[i]];
  HoldCounts holds;
  odds_hold_counts(t, sorted, &holds);
  int order[ODDS_HOLDS];
  odds_rank_holds(&holds, t->deck_size, pays, order);

  char name[3];
  std::fprintf(out, "%s:", game_type_names[t->game_type]);
  for (int i = 0; i < 5; ++i) {
    odds_card_name(cards[i], name);
    std::fprintf(out, " %s", name);
  }
  std::fprintf(out, " (dealt: %s)\n", rank_title(odds_category(t, sorted)));
  std::fprintf(out, "  %-16s %-14s %-12s %s\n", "Hold", "Expected win", "Draws",
               "Exact (in wagers)");
  for (int o = 0; o < ODDS_HOLDS; ++o) {
    int m = order[o];
    int held_given[5] = {};
    // Bit i of a hold stands for sorted[i], so from carries it back to the given place. In the
    // hand 30, 5, 17, 2, 40, m = 5 holds the sorted cards 2 and 17, which were given fourth and
    // third: -- -- 5D 3H --.
    for (int i = 0; i < 5; ++i)
      if (m & (1 << i)) held_given[from[i]] = 1;
    char hold[24];
    size_t at = 0;
    for (int i = 0; i < 5; ++i) {
      odds_card_name(cards[i], name);
      hold[at++] = held_given[i] ? name[0] : '-';
      hold[at++] = held_given[i] ? name[1] : '-';
      hold[at++] = ' ';
    }
    // Each card took three characters; the last space gives way to the terminator.
    hold[at - 1] = '\0';
    uint64_t pay = odds_hold_pay(&holds, m, pays);
    uint64_t draws = odds_hold_draws(t->deck_size, m);
    char ev[48];
    char exact[100];
    // The average win per draw in wagers, rounded; the exact fraction beside it tells apart holds
    // that round alike.
    decimal_text(pay, draws, 6, ev, sizeof ev);
    fraction_text(pay, draws, exact, sizeof exact);
    std::fprintf(out, "  %-16s %-14s %-12llu %s\n", hold, ev,
                 static_cast<unsigned long long>(draws), exact);
  }
}
