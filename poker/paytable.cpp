// Pay-table files: the plain text a sysop writes to set a game's pay row
// (one "CATEGORY MULTIPLIER" pair a line, an optional "game" line, "#"
// comments), parsed from bytes in memory, and the checks a row must pass
// before the door pays by it.  Reading the file is left to its users.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "poker/poker.h"

namespace {

const char* const rank_keys[HAND_RANKS] = {
    "NOTHING",
    "JACKS_OR_BETTER",
    "TWO_PAIR",
    "THREE_OF_A_KIND",
    "STRAIGHT",
    "FLUSH",
    "FULL_HOUSE",
    "FOUR_OF_A_KIND",
    "STRAIGHT_FLUSH",
    "FIVE_OF_A_KIND",
    "ROYAL_FLUSH_WITH_WILD",
    "FOUR_DEUCES",
    "ROYAL_FLUSH",
};

struct GameWord {
  const char* word;
  int game_type;
};
const GameWord game_words[] = {
    {"draw", GAME_DRAW_POKER},
    {"draw_poker", GAME_DRAW_POKER},
    {"0", GAME_DRAW_POKER},
    {"double", GAME_DOUBLE_UP},
    {"double_up", GAME_DOUBLE_UP},
    {"1", GAME_DOUBLE_UP},
    {"wild", GAME_WILD_POKER},
    {"wild_poker", GAME_WILD_POKER},
    {"2", GAME_WILD_POKER},
    {"deuces", GAME_DEUCES_WILD},
    {"deuces_wild", GAME_DEUCES_WILD},
    {"3", GAME_DEUCES_WILD},
};

// The categories each game's rules can make, by game type and HandRank:
// no jacks or better where a wild card is in the deck, no two pair in
// Deuces Wild, five of a kind only with a wild card, the wild royal flush
// and four deuces only in Deuces Wild.  Nothing is made by every game but
// pays nothing in any.
constexpr uint8_t rank_made[GAME_TYPES][HAND_RANKS] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1},
    {1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1},
    {1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
};
static_assert(sizeof(rank_made) == GAME_TYPES * HAND_RANKS);

int same_word(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return 0;
  return *a == *b;
}

// Splits the line into at most three words; returns how many it found (4
// for more than three).
int split_words(char* line, char* words[3]) {
  int n = 0;
  char* p = line;
  while (*p) {
    while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
    if (!*p) break;
    if (n == 3) return 4;
    words[n++] = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r') ++p;
    if (*p) *p++ = '\0';
  }
  return n;
}

int fail(PayFileError* err, int line, const char* format, const char* word) {
  err->line = line;
  std::snprintf(err->reason, sizeof err->reason, format, word);
  return 1;
}

// A whole number from 0 to PAY_MULTIPLIER_MAX, or -1.
long parse_multiplier(const char* word) {
  long value = 0;
  if (!*word) return -1;
  for (const char* p = word; *p; ++p) {
    if (*p < '0' || *p > '9') return -1;
    value = value * 10 + (*p - '0');
    if (value > PAY_MULTIPLIER_MAX) return -1;
  }
  return value;
}

}  // namespace

const char* pay_rank_key(int rank) {
  return rank >= 0 && rank < HAND_RANKS ? rank_keys[rank] : nullptr;
}

int pay_game_word(const char* word) {
  for (const GameWord& g : game_words)
    if (same_word(word, g.word)) return g.game_type;
  return -1;
}

int pay_rank_made(uint16_t game_type, int rank) {
  if (game_type >= GAME_TYPES || rank < 0 || rank >= HAND_RANKS) return 0;
  return rank_made[game_type][rank];
}

int parse_pay_file(const char* text, size_t len, PayFile* out,
                   PayFileError* err) {
  *out = PayFile{};
  out->game_type = -1;
  *err = PayFileError{};
  int line_no = 0;
  size_t at = 0;
  while (at < len) {
    const char* start = text + at;
    const void* nl = std::memchr(start, '\n', len - at);
    size_t line_len =
        nl ? static_cast<size_t>(static_cast<const char*>(nl) - start)
           : len - at;
    at += line_len + (nl ? 1 : 0);
    ++line_no;
    char line[PAY_LINE_MAX];
    if (line_len >= sizeof line) return fail(err, line_no, "too long", "");
    if (std::memchr(start, '\0', line_len))
      return fail(err, line_no, "not text (a NUL byte)", "");
    std::memcpy(line, start, line_len);
    line[line_len] = '\0';
    if (char* hash = std::strchr(line, '#')) *hash = '\0';
    char* words[3];
    int n = split_words(line, words);
    if (n == 0) continue;
    if (n != 2)
      return fail(err, line_no, "expected a name and one number or word", "");
    if (same_word(words[0], "game")) {
      int g = pay_game_word(words[1]);
      if (g < 0) return fail(err, line_no, "unknown game \"%.40s\"", words[1]);
      if (out->game_type >= 0)
        return fail(err, line_no, "a second game line", "");
      out->game_type = g;
      out->game_line = line_no;
      continue;
    }
    int rank = -1;
    for (int c = 0; c < HAND_RANKS; ++c)
      if (same_word(words[0], rank_keys[c])) rank = c;
    if (rank < 0)
      return fail(err, line_no, "unknown category \"%.40s\"", words[0]);
    if (out->lines[rank])
      return fail(err, line_no, "%s given twice", rank_keys[rank]);
    long value = parse_multiplier(words[1]);
    if (value < 0)
      return fail(err, line_no,
                  "the multiplier must be a whole number from 0 to 32767", "");
    out->lines[rank] = line_no;
    out->pays[rank] = static_cast<int32_t>(value);
  }
  return 0;
}

int check_pay_file(const PayFile* file, uint16_t game_type, int max_bet,
                   PayFileError* err) {
  *err = PayFileError{};
  if (game_type >= GAME_TYPES) return fail(err, 0, "no such game style", "");
  if (file->game_type >= 0 && file->game_type != game_type) {
    err->line = file->game_line;
    std::snprintf(err->reason, sizeof err->reason, "a game line for %s, not %s",
                  game_type_names[file->game_type], game_type_names[game_type]);
    return 1;
  }
  // The most a hand can pay: the multiplier at the highest wager, twice
  // that after a won Double Up, added to the caller's time in seconds as
  // one signed 32-bit count.
  const int64_t doubling = game_type == GAME_DOUBLE_UP ? 2 : 1;
  const int64_t bet = max_bet > 0 ? max_bet : 1;
  for (int c = 0; c < HAND_RANKS; ++c) {
    if (file->pays[c] == 0) continue;
    err->line = file->lines[c];
    if (c == HAND_NOTHING) {
      std::snprintf(err->reason, sizeof err->reason,
                    "NOTHING cannot pay: a hand of no category loses the "
                    "wager");
      return 1;
    }
    if (!rank_made[game_type][c]) {
      std::snprintf(err->reason, sizeof err->reason, "%s is never made in %s",
                    rank_keys[c], game_type_names[game_type]);
      return 1;
    }
    int64_t seconds = int64_t{file->pays[c]} * bet * doubling * 60;
    if (file->pays[c] > PAY_MULTIPLIER_MAX || seconds > PAY_WIN_SECONDS_MAX) {
      std::snprintf(err->reason, sizeof err->reason,
                    "%s %d at a wager of %d is more than one hand can pay",
                    rank_keys[c], static_cast<int>(file->pays[c]),
                    static_cast<int>(bet));
      return 1;
    }
  }
  *err = PayFileError{};
  return 0;
}
