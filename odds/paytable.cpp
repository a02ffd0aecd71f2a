// The plain text pay-table file a sysop writes to try another pay row over
// the door's rules: one "CATEGORY MULTIPLIER" pair a line, an optional
// "game" line, "#" comments.  Using the table is left to analyze.cpp.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "odds/odds.h"

namespace {

// Indexed by rank: the parser stores a multiplier under the index of the matching word, so moving
// an entry would pay another category.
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
// Several spellings give one game type, and the digits are matched as words, so "03" is unknown.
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

int same_word(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return 0;
  // The loop stops at the end of the shorter word, so the words are equal when both have ended:
  // "draw" against "draw_poker" compares '\0' with '_' and gives 0.
  return *a == *b;
}

// Splits the line into at most three words; returns how many it found.
int split_words(char* line, char* words[3]) {
  // Works in place: the words point into line, which must outlive them.
  int n = 0;
  char* p = line;
  while (*p) {
    while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
    if (!*p) break;
    // A fourth word is reported as 4 and not stored, since words has room for three.
    if (n == 3) return 4;
    words[n++] = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r') ++p;
    if (*p) *p++ = '\0';
  }
  return n;
}

}  // namespace

const char* odds_rank_key(int rank) {
  return rank >= 0 && rank < HAND_RANKS ? rank_keys[rank] : nullptr;
}

int odds_parse_game(const char* word) {
  for (const GameWord& g : game_words)
    if (same_word(word, g.word)) return g.game_type;
  return -1;
}

int odds_parse_paytable(const char* text, OddsPayFile* out, char* reason,
                        size_t reason_len) {
  *out = OddsPayFile{};
  // -1 means that no game line has been read; it is left for the caller when the file has none.
  out->game_type = -1;
  // Kept apart from pays because 0 is a valid multiplier and could not show that a category was
  // already given.
  int named[HAND_RANKS] = {};
  int line_no = 0;
  const char* p = text;
  while (*p) {
    const char* end = std::strchr(p, '\n');
    size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
    ++line_no;
    char line[256];
    // At most 255 characters fit beside the terminator. The length is tested before the comment is
    // cut off, so a long comment is refused too.
    if (len >= sizeof line) {
      std::snprintf(reason, reason_len, "line %d: too long", line_no);
      return 1;
    }
    std::memcpy(line, p, len);
    line[len] = '\0';
    // Steps past the newline here, ahead of the continue statements below; a last line without one
    // leaves p on the final '\0', which ends the loop.
    p += len + (end ? 1 : 0);
    if (char* hash = std::strchr(line, '#')) *hash = '\0';
    char* words[3];
    int n = split_words(line, words);
    if (n == 0) continue;
    if (n != 2) {
      std::snprintf(reason, reason_len,
                    "line %d: expected a name and one number or word", line_no);
      return 1;
    }
    if (same_word(words[0], "game")) {
      int g = odds_parse_game(words[1]);
      if (g < 0) {
        std::snprintf(reason, reason_len, "line %d: unknown game \"%s\"",
                      line_no, words[1]);
        return 1;
      }
      if (out->game_type >= 0) {
        std::snprintf(reason, reason_len, "line %d: a second game line",
                      line_no);
        return 1;
      }
      out->game_type = g;
      continue;
    }
    int rank = -1;
    for (int c = 0; c < HAND_RANKS; ++c)
      if (same_word(words[0], rank_keys[c])) rank = c;
    if (rank < 0) {
      std::snprintf(reason, reason_len, "line %d: unknown category \"%s\"",
                    line_no, words[0]);
      return 1;
    }
    if (named[rank]) {
      std::snprintf(reason, reason_len, "line %d: %s given twice", line_no,
                    rank_keys[rank]);
      return 1;
    }
    char* stop = nullptr;
    // The whole word must be digits: "12x" leaves stop at the x, while "+5" and "-5" fail the
    // first-character test. A number too big for long comes back as LONG_MAX and fails the upper
    // limit.
    long value = std::strtol(words[1], &stop, 10);
    if (!std::isdigit(static_cast<unsigned char>(words[1][0])) || *stop ||
        value > 32767) {
      std::snprintf(reason, reason_len,
                    "line %d: the multiplier must be a whole number from 0 "
                    "to 32767",
                    line_no);
      return 1;
    }
    named[rank] = 1;
    out->pays[rank] = static_cast<int32_t>(value);
  }
  return 0;
}

int odds_read_paytable(const char* path, OddsPayFile* out, char* reason,
                       size_t reason_len) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::snprintf(reason, reason_len, "cannot open %s", path);
    return 1;
  }
  static char text[65536];
  size_t got = std::fread(text, 1, sizeof text, f);
  // A full buffer leaves no room for the terminator, so the longest file accepted is 65535 bytes.
  int too_long = got == sizeof text;
  int failed = std::ferror(f);
  std::fclose(f);
  if (failed || too_long) {
    std::snprintf(reason, reason_len, "%s: %s", path,
                  failed ? "read error" : "too long");
    return 1;
  }
  text[got] = '\0';
  // The parser stops at the first '\0', so one inside the file would silently drop the lines after
  // it.
  if (std::memchr(text, '\0', got)) {
    std::snprintf(reason, reason_len, "%s: not a text file", path);
    return 1;
  }
  // The parser's reason goes to its own buffer because the path is put in front of it in reason.
  char inner[200];
  if (odds_parse_paytable(text, out, inner, sizeof inner)) {
    std::snprintf(reason, reason_len, "%s: %s", path, inner);
    return 1;
  }
  return 0;
}
