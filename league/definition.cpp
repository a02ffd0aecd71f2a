// The league definition file as text: the league's id and name, the hub,
// and each member's number, network address, public key and BBS name.
// Reading the file from disk is the exchange's; this only takes bytes.
#include <cstdio>
#include <cstring>

#include "league/league.h"

namespace {

// MAX_WORDS is what a member line needs: the keyword, number, address and key, then the BBS name
// as the rest. LINE_MAX leaves out the newline, so 512 bytes pass and 513 are refused.
enum { MAX_WORDS = 5, LINE_MAX = 512 };

// Points into the caller's bytes with no terminator, so it must be used with its length and only
// while those bytes last.
struct Word {
  const char* p;
  size_t n;
};

// Counting the carriage return as a space lets files with CRLF line ends parse like plain ones.
int is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// Splits a line into at most max words; the last takes the rest of the
// line (spaces inside kept, trailing ones dropped).  The word count.
int words(const char* p, size_t n, Word* w, int max) {
  int count = 0;
  size_t i = 0;
  while (count < max) {
    while (i < n && is_space(p[i])) i++;
    if (i == n) break;
    size_t start = i;
    // With max 3, "league AB My  Club " gives "league", "AB" and "My  Club".
    if (count == max - 1) {
      size_t end = n;
      while (end > start && is_space(p[end - 1])) end--;
      w[count++] = {p + start, end - start};
      break;
    }
    while (i < n && !is_space(p[i])) i++;
    w[count++] = {p + start, i - start};
  }
  return count;
}

// The length is compared first, so memcmp stays inside the word and "hubs" does not pass for
// "hub".
int same(const Word& w, const char* s) {
  return std::strlen(s) == w.n && std::memcmp(w.p, s, w.n) == 0;
}

int number(const Word& w, int* out) {
  // Four digits hold the largest number and keep v at 9999 or less, so it cannot overflow; "0007"
  // reads as 7.
  if (w.n == 0 || w.n > 4) return 1;
  int v = 0;
  for (size_t i = 0; i < w.n; i++) {
    if (w.p[i] < '0' || w.p[i] > '9') return 1;
    v = v * 10 + (w.p[i] - '0');
  }
  // Refusing 0 leaves it free to mean "no hub yet" in the parser.
  if (v < 1 || v > LEAGUE_SYSTEM_MAX) return 1;
  *out = v;
  return 0;
}

// A text the screens may show: control bytes as spaces, cut to size.
void text(const Word& w, char* out, size_t size) {
  league_clean_text(w.p, w.n, out, size);
}

int valid_id(const Word& w) {
  return league_valid_id(w.p, w.n);
}

}  // namespace

int league_definition_parse(const uint8_t* bytes, size_t n,
                            LeagueDefinition* def, char* reason,
                            size_t reason_len) {
  std::memset(def, 0, sizeof *def);
  const char* p = reinterpret_cast<const char*>(bytes);
  int line = 0;
  int have_league = 0;
  auto fail = [&](const char* what) {
    if (line > 0)
      std::snprintf(reason, reason_len, "line %d: %s", line, what);
    else
      std::snprintf(reason, reason_len, "%s", what);
    return 1;
  };
  size_t at = 0;
  while (at < n) {
    line++;
    const char* end =
        static_cast<const char*>(std::memchr(p + at, '\n', n - at));
    size_t len = end ? static_cast<size_t>(end - (p + at)) : n - at;
    const char* s = p + at;
    // Steps over the newline too; a last line without one leaves at at n + 1, which still ends the
    // loop.
    at += len + 1;
    if (len > LINE_MAX) return fail("a line too long");
    if (std::memchr(s, 0, len) != nullptr) return fail("a NUL byte");
    Word w[MAX_WORDS];
    // This split only finds the keyword. Each branch splits again with its own max, as that
    // decides which field may hold spaces.
    int count = words(s, len, w, 2);
    if (count == 0 || w[0].p[0] == '#') continue;
    if (same(w[0], "league")) {
      count = words(s, len, w, 3);
      if (have_league || count < 2 || !valid_id(w[1]))
        return fail("a bad league line (league ID NAME)");
      // valid_id has held the id to 16 bytes, so the zero left by the memset ends it.
      std::memcpy(def->league, w[1].p, w[1].n);
      if (count == 3) text(w[2], def->title, sizeof def->title);
      have_league = 1;
    } else if (same(w[0], "hub")) {
      int hub;
      count = words(s, len, w, 3);
      // Splitting into up to three words makes stray text show: "hub 7 x" counts 3 and is refused.
      if (def->hub != 0 || count != 2 || number(w[1], &hub))
        return fail("a bad hub line (hub NUMBER)");
      def->hub = static_cast<uint16_t>(hub);
    } else if (same(w[0], "member")) {
      count = words(s, len, w, 5);
      int system;
      if (count != 5 || number(w[1], &system))
        return fail("a bad member line (member NUMBER ADDRESS KEY BBS NAME)");
      if (def->count >= LEAGUE_MAX_SYSTEMS) return fail("too many members");
      if (league_find_system(def, system) != nullptr)
        return fail("a member given twice");
      LeagueSystem* m = &def->systems[def->count];
      // An address is refused here because text() would silently cut it, as it may cut a BBS name.
      if (w[2].n >= sizeof m->address) return fail("an address too long");
      if (league_unhex(w[3].p, w[3].n, m->key, LEAGUE_KEY_SIZE) != 0)
        return fail("a public key that is not 64 hex digits");
      m->number = static_cast<uint16_t>(system);
      text(w[2], m->address, sizeof m->address);
      text(w[4], m->bbs, sizeof m->bbs);
      // Counted only once the slot is complete, so searches never see a half-filled member.
      def->count++;
    } else {
      return fail("an unknown line");
    }
  }
  // Faults of the whole file follow, so fail() must name no line. The hub's membership waits until
  // here because hub and member lines may come in any order.
  line = 0;
  if (!have_league) return fail("no league line");
  if (def->hub == 0) return fail("no hub line");
  if (league_find_system(def, def->hub) == nullptr)
    return fail("the hub is not a member");
  return 0;
}

const LeagueSystem* league_find_system(const LeagueDefinition* def,
                                       int system) {
  for (int i = 0; i < def->count; i++)
    if (def->systems[i].number == system) return &def->systems[i];
  return nullptr;
}
