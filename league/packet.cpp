// The league's documents as bytes: the score packets members send, the
// standings the hub sends back and the league record HOLDDRAW.LEA, all in
// one line format.  Parsing takes bytes and gives a document or a reason;
// writing gives the bytes.  Files, keys and signatures are others' work.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "league/league.h"
#include "poker/poker.h"

namespace {

const char FORMAT_WORD[] = "HOLDDRAW-LEAGUE";
// Indexed by the document's kind, so the order must follow LEAGUE_SCORES to LEAGUE_RECORD. Index 0
// stands for a kind not read yet and is skipped when a kind line is matched.
const char* const KIND_WORDS[] = {"", "scores", "standings", "record"};
// The longest line, "winner", has 8 fields. Room for a ninth lets a line with one field too many
// reach its own count check and get the more exact reason.
enum { MAX_FIELDS = 9 };
// Below INT32_MAX (2147483647), so a profit or total that passes this range fits the int32_t it is
// cast to.
constexpr int64_t MINUTES_MAX = 2000000000;

// A view into the bytes being parsed, with no NUL at its end: use n, and copy whatever must
// outlive the input.
struct Field {
  const char* p;
  size_t n;
};

// The lengths are compared first, so a prefix such as "win" does not match "winner". Case matters.
int is_word(const Field& f, const char* word) {
  return std::strlen(word) == f.n && std::memcmp(f.p, word, f.n) == 0;
}

// A decimal number (an optional '-', at most 16 digits) within [min, max].
int read_number(const Field& f, int64_t min, int64_t max, int64_t* out) {
  size_t i = 0;
  int negative = 0;
  if (f.n > 0 && f.p[0] == '-') {
    negative = 1;
    i = 1;
  }
  // Refuses an empty field and a lone "-". The limit of 16 digits keeps v below 10^16, so the sum
  // in the loop cannot overflow an int64_t.
  if (i == f.n || f.n - i > 16) return 1;
  int64_t v = 0;
  for (; i < f.n; i++) {
    if (f.p[i] < '0' || f.p[i] > '9') return 1;
    v = v * 10 + (f.p[i] - '0');
  }
  if (negative) v = -v;
  // The caller's value is written only after this check, so it stays as it was on failure.
  if (v < min || v > max) return 1;
  *out = v;
  return 0;
}

// A text field as the door keeps its own: control bytes as spaces, cut to
// the field.  1 when nothing but spaces is left.
int read_text(const Field& f, char* out, size_t size) {
  return league_clean_text(f.p, f.n, out, size);
}

int valid_id(const Field& f) {
  return league_valid_id(f.p, f.n);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The parser's state over one document.
struct Parser {
  LeagueDoc* doc;
  char* reason;
  size_t reason_len;
  int line;
  unsigned seen;  // the singular keys met, one bit each
};

// Returns 1, the parser's failure value, so a caller can report and leave in one statement.
int fail(Parser* ps, const char* what) {
  std::snprintf(ps->reason, ps->reason_len, "line %d: %s", ps->line, what);
  return 1;
}

// Each value is a separate bit of Parser::seen. The keys member, best and worst have none, because
// those lines may repeat.
enum Seen : unsigned {
  SEEN_KIND = 1,
  SEEN_LEAGUE = 2,
  SEEN_SYSTEM = 4,
  SEEN_MONTH = 8,
  SEEN_SEQUENCE = 16,
  SEEN_TOTAL = 32,
  SEEN_SENT = 64,
  SEEN_TITLE = 128,
  SEEN_WINNER = 256,
};

int once(Parser* ps, unsigned bit) {
  if (ps->seen & bit) return fail(ps, "a line given twice");
  ps->seen |= bit;
  return 0;
}

// The fields of an entry from f[0]: system, profit, game, date, name.
int read_entry(Parser* ps, const Field* f, LeagueEntry* e) {
  int64_t system, profit, game;
  if (read_number(f[0], 1, LEAGUE_SYSTEM_MAX, &system))
    return fail(ps, "a bad system number");
  if (read_number(f[1], -MINUTES_MAX, MINUTES_MAX, &profit))
    return fail(ps, "a bad profit");
  if (read_number(f[2], 0, GAME_TYPES - 1, &game))
    return fail(ps, "a bad game type");
  e->system = static_cast<uint16_t>(system);
  e->profit = static_cast<int32_t>(profit);
  e->game = static_cast<uint8_t>(game);
  // The result is ignored on purpose: a blank date is accepted, while a blank name refuses the
  // entry.
  read_text(f[3], e->date, sizeof e->date);
  if (read_text(f[4], e->name, sizeof e->name))
    return fail(ps, "an entry without a name");
  return 0;
}

int table_limit(int kind) {
  return kind == LEAGUE_RECORD ? LEAGUE_RECORD_ENTRIES : LEAGUE_TABLE;
}

// Takes one line after the first and stores it by its key. Most branches consult d->kind to decide
// whether the line belongs in this document, which is why the kind has to be known before the
// others are read.
int read_line(Parser* ps, const Field* f, int count) {
  LeagueDoc* d = ps->doc;
  const Field& key = f[0];
  int64_t v = 0;
  // Returns 1 when the count is wrong, so it reads as a failure test, like read_number beside it.
  auto want = [&](int fields) { return count == fields ? 0 : 1; };
  // The lines that may come once.
  static const struct {
    const char* word;
    unsigned bit;
  } singular[] = {{"kind", SEEN_KIND},    {"league", SEEN_LEAGUE},
                  {"title", SEEN_TITLE},  {"system", SEEN_SYSTEM},
                  {"month", SEEN_MONTH},  {"sequence", SEEN_SEQUENCE},
                  {"sent", SEEN_SENT},    {"total", SEEN_TOTAL},
                  {"winner", SEEN_WINNER}};
  for (const auto& one : singular)
    if (is_word(key, one.word) && once(ps, one.bit)) return 1;
  if (ps->line > 1 && !(ps->seen & SEEN_KIND) && !is_word(key, "kind"))
    return fail(ps, "the kind must come second");
  if (is_word(key, "kind")) {
    if (want(2)) return fail(ps, "a bad kind line");
    // An unmatched word leaves d->kind at the 0 set by league_doc_clear, which the next test
    // refuses.
    for (int k = LEAGUE_SCORES; k <= LEAGUE_RECORD; k++)
      if (is_word(f[1], KIND_WORDS[k])) d->kind = static_cast<uint8_t>(k);
    if (d->kind == 0) return fail(ps, "an unknown kind");
    return 0;
  }
  if (is_word(key, "league")) {
    if (want(2) || !valid_id(f[1])) return fail(ps, "a bad league id");
    // The field has no terminator of its own, so one is added. valid_id has already held the
    // length below LEAGUE_ID_SIZE.
    std::memcpy(d->league, f[1].p, f[1].n);
    d->league[f[1].n] = 0;
    return 0;
  }
  if (is_word(key, "title")) {
    if (want(2) || d->kind != LEAGUE_RECORD)
      return fail(ps, "a bad title line");
    read_text(f[1], d->title, sizeof d->title);
    return 0;
  }
  if (is_word(key, "system")) {
    if (want(2) || read_number(f[1], 1, LEAGUE_SYSTEM_MAX, &v))
      return fail(ps, "a bad system line");
    d->system = static_cast<uint16_t>(v);
    return 0;
  }
  if (is_word(key, "month")) {
    int64_t year, month;
    // Three fields: the key, the year and the month from 1 to 12. The upper year 9999 also keeps
    // the value inside an int16_t.
    if (want(3) || read_number(f[1], 1970, 9999, &year) ||
        read_number(f[2], 1, 12, &month))
      return fail(ps, "a bad month line");
    d->year = static_cast<int16_t>(year);
    d->month = static_cast<int8_t>(month);
    return 0;
  }
  if (is_word(key, "sequence") || is_word(key, "sent")) {
    int sent = is_word(key, "sent");
    // A record must say "sent" and a packet "sequence"; the wrong word for the kind is refused.
    // "sent" may be 0, but a packet's own number starts at 1.
    if (want(2) || (sent != (d->kind == LEAGUE_RECORD)) ||
        read_number(f[1], sent ? 0 : 1, LEAGUE_SEQUENCE_MAX, &v))
      return fail(ps, "a bad sequence line");
    (sent ? d->sent : d->sequence) = v;
    return 0;
  }
  if (is_word(key, "total")) {
    if (want(2) || d->kind != LEAGUE_SCORES ||
        read_number(f[1], -MINUTES_MAX, MINUTES_MAX, &v))
      return fail(ps, "a bad total line");
    d->total = static_cast<int32_t>(v);
    return 0;
  }
  if (is_word(key, "member")) {
    if (want(5) || d->kind == LEAGUE_SCORES)
      return fail(ps, "a bad member line");
    // Tested before the address of the next slot is used, so a full table is not written past.
    if (d->member_count >= LEAGUE_MAX_SYSTEMS)
      return fail(ps, "too many members");
    LeagueMember* m = &d->members[d->member_count];
    int64_t system, seq, total;
    // A sequence of 0 is allowed here because league_make_standings sends its members with 0.
    if (read_number(f[1], 1, LEAGUE_SYSTEM_MAX, &system) ||
        read_number(f[2], 0, LEAGUE_SEQUENCE_MAX, &seq) ||
        read_number(f[3], -MINUTES_MAX, MINUTES_MAX, &total))
      return fail(ps, "a bad member line");
    for (int i = 0; i < d->member_count; i++)
      if (d->members[i].system == system)
        return fail(ps, "a member given twice");
    m->system = static_cast<uint16_t>(system);
    m->sequence = seq;
    m->total = static_cast<int32_t>(total);
    read_text(f[4], m->bbs, sizeof m->bbs);
    // Counted last, so a slot filled by a line that failed is not part of the list.
    d->member_count++;
    return 0;
  }
  if (is_word(key, "best") || is_word(key, "worst")) {
    int best = is_word(key, "best");
    int* n = best ? &d->best_count : &d->worst_count;
    if (want(6)) return fail(ps, "a bad entry line");
    // The limit depends on the kind: a record may hold LEAGUE_RECORD_ENTRIES in each table, a
    // packet LEAGUE_TABLE.
    if (*n >= table_limit(d->kind)) return fail(ps, "too many entries");
    LeagueEntry* e = best ? &d->best[*n] : &d->worst[*n];
    // Skips the key, so f[1] to f[5] become the system, profit, game, date and name.
    if (read_entry(ps, f + 1, e)) return 1;
    (*n)++;
    return 0;
  }
  if (is_word(key, "winner")) {
    int64_t year, month;
    // Eight fields: the key, the year and month that were won, then the five of an entry from f[3]
    // on.
    if (want(8) || d->kind == LEAGUE_SCORES ||
        read_number(f[1], 1970, 9999, &year) ||
        read_number(f[2], 1, 12, &month))
      return fail(ps, "a bad winner line");
    if (read_entry(ps, f + 3, &d->winner)) return 1;
    d->has_winner = 1;
    d->winner_year = static_cast<int16_t>(year);
    d->winner_month = static_cast<int8_t>(month);
    return 0;
  }
  // An unknown key refuses the whole document, so a new kind of line cannot be read by a program
  // that lacks it.
  return fail(ps, "an unknown line");
}

// Splits a line (without its LF) at its TABs.  The field count, or
// MAX_FIELDS + 1 when there are more.
int split(const char* p, size_t n, Field* f) {
  int count = 0;
  size_t start = 0;
  // Runs one step past the last byte so that the line end closes the last field. Empty fields
  // count: "a", TAB, TAB, "b" gives three, and an empty line gives one empty field.
  for (size_t i = 0; i <= n; i++) {
    if (i < n && p[i] != '\t') continue;
    if (count == MAX_FIELDS) return MAX_FIELDS + 1;
    f[count++] = {p + start, i - start};
    start = i + 1;
  }
  return count;
}

}  // namespace

// Size must be at least 1, as size - 1 would wrap round at 0. The output is terminated even when
// the text is cut, and an empty text counts as blank.
int league_clean_text(const char* text, size_t n, char* out, size_t size) {
  if (n > size - 1) n = size - 1;
  int blank = 1;
  for (size_t i = 0; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // TAB and LF become spaces here, which is what lets league_write put texts between TABs
    // without escaping them. Bytes from 128 up pass unchanged.
    out[i] = c < 32 || c == 127 ? ' ' : static_cast<char>(c);
    if (out[i] != ' ') blank = 0;
  }
  out[n] = 0;
  return blank;
}

int league_valid_id(const char* id, size_t n) {
  if (n == 0 || n >= LEAGUE_ID_SIZE) return 0;
  for (size_t i = 0; i < n; i++) {
    char c = id[i];
    int ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
             (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return 0;
  }
  return 1;
}

// The zeroing is relied on: counts, has_winner and signed_len at 0 mean none, and both the parser
// and the packet makers fill in only what they have.
void league_doc_clear(LeagueDoc* doc, int kind) {
  std::memset(doc, 0, sizeof *doc);
  doc->kind = static_cast<uint8_t>(kind);
}

// Returns 0, or 1 with a reason. After a failure doc may hold the lines read so far, so the caller
// must not use it. A signature is only decoded here, not checked.
int league_parse(const uint8_t* bytes, size_t n, LeagueDoc* doc, char* reason,
                 size_t reason_len) {
  league_doc_clear(doc, 0);
  Parser ps = {doc, reason, reason_len, 0, 0};
  reason[0] = 0;
  const char* text = reinterpret_cast<const char*>(bytes);
  if (n == 0) return fail(&ps, "empty");
  if (std::memchr(text, 0, n) != nullptr) return fail(&ps, "a NUL byte");
  size_t at = 0;
  while (at < n) {
    ps.line++;
    const char* end =
        static_cast<const char*>(std::memchr(text + at, '\n', n - at));
    if (end == nullptr) return fail(&ps, "cut short (no line end)");
    size_t len = static_cast<size_t>(end - (text + at));
    Field f[MAX_FIELDS];
    int count = split(text + at, len, f);
    if (count > MAX_FIELDS) return fail(&ps, "too many fields");
    if (ps.line == 1) {
      int64_t format;
      if (count != 2 || !is_word(f[0], FORMAT_WORD) ||
          read_number(f[1], 1, 999, &format))
        return fail(&ps, "not a league file");
      if (format != LEAGUE_FORMAT) return fail(&ps, "an unknown format");
    } else if (is_word(f[0], "signature")) {
      if (count != 2 || f[1].n != 2 * LEAGUE_SIGNATURE_SIZE ||
          league_unhex(f[1].p, f[1].n, doc->signature, LEAGUE_SIGNATURE_SIZE) !=
              0)
        return fail(&ps, "a bad signature line");
      // The signature must be the last line, since whatever followed it would lie outside the
      // signed bytes. This also rules out a second one.
      if (end + 1 != text + n) return fail(&ps, "lines after the signature");
      doc->signed_len = at;
    } else if (read_line(&ps, f, count)) {
      return 1;
    }
    at = static_cast<size_t>(end - text) + 1;
  }
  const unsigned need = SEEN_KIND | SEEN_LEAGUE | SEEN_SYSTEM | SEEN_MONTH;
  if ((ps.seen & need) != need)
    return fail(&ps, "the kind, league, system or month is missing");
  // A record is kept locally without a signature. Its "sent" line is not required; without one,
  // sent stays 0.
  if (doc->kind == LEAGUE_RECORD) {
    if (doc->signed_len != 0) return fail(&ps, "a signed record");
    return 0;
  }
  if (!(ps.seen & SEEN_SEQUENCE)) return fail(&ps, "no sequence");
  if (doc->kind == LEAGUE_SCORES && !(ps.seen & SEEN_TOTAL))
    return fail(&ps, "no total");
  if (doc->signed_len == 0) return fail(&ps, "no signature");
  return 0;
}

namespace {

struct Out {
  char* p;
  size_t len;
  size_t used;
  // Stays set once a piece does not fit, so no later, shorter piece can be written after the gap.
  int full;
};

__attribute__((format(printf, 2, 3))) void put(Out* o, const char* format,
                                               ...) {
  if (o->full) return;
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(o->p + o->used, o->len - o->used, format, ap);
  va_end(ap);
  // vsnprintf gives the length without the NUL it also needs, so an equal length is already cut:
  // with 10 bytes left, 9 characters fit and 10 do not.
  if (n < 0 || static_cast<size_t>(n) >= o->len - o->used) {
    o->full = 1;
    return;
  }
  o->used += static_cast<size_t>(n);
}

// A text field written whole: TABs and line ends cannot be in it, as every
// text is cleaned when it is read.
void put_entry(Out* o, const LeagueEntry& e) {
  // The order must match read_entry.
  put(o, "%u\t%ld\t%u\t%s\t%s\n", e.system, static_cast<long>(e.profit), e.game,
      e.date, e.name);
}

}  // namespace

// Returns the length without the closing NUL, or 0 when the kind is out of range or the buffer too
// small; the buffer may then hold part of a document. The lines follow the parser's rules, with
// the kind second.
size_t league_write(const LeagueDoc* d, char* out, size_t out_len) {
  if (out_len == 0 || d->kind < LEAGUE_SCORES || d->kind > LEAGUE_RECORD)
    return 0;
  Out o = {out, out_len, 0, 0};
  put(&o, "%s\t%d\nkind\t%s\nleague\t%s\n", FORMAT_WORD, LEAGUE_FORMAT,
      KIND_WORDS[d->kind], d->league);
  if (d->kind == LEAGUE_RECORD && d->title[0]) put(&o, "title\t%s\n", d->title);
  put(&o, "system\t%u\nmonth\t%d\t%d\n", d->system, d->year, d->month);
  if (d->kind == LEAGUE_RECORD)
    put(&o, "sent\t%lld\n", static_cast<long long>(d->sent));
  else
    put(&o, "sequence\t%lld\n", static_cast<long long>(d->sequence));
  if (d->kind == LEAGUE_SCORES)
    put(&o, "total\t%ld\n", static_cast<long>(d->total));
  if (d->kind != LEAGUE_SCORES) {
    for (int i = 0; i < d->member_count; i++) {
      const LeagueMember& m = d->members[i];
      put(&o, "member\t%u\t%lld\t%ld\t%s\n", m.system,
          static_cast<long long>(m.sequence), static_cast<long>(m.total),
          m.bbs);
    }
    if (d->has_winner) {
      // Leaves the line open after a TAB; put_entry adds the five fields and the LF.
      put(&o, "winner\t%d\t%d\t", d->winner_year, d->winner_month);
      put_entry(&o, d->winner);
    }
  }
  for (int i = 0; i < d->best_count; i++) {
    put(&o, "best\t");
    put_entry(&o, d->best[i]);
  }
  for (int i = 0; i < d->worst_count; i++) {
    put(&o, "worst\t");
    put_entry(&o, d->worst[i]);
  }
  return o.full ? 0 : o.used;
}

// Adds the line at out + n, over the NUL left by league_write, and leaves the first n bytes as
// they were signed. Returns the new total length, or 0 when it does not fit.
size_t league_append_signature(char* out, size_t n, size_t out_len,
                               const uint8_t signature[LEAGUE_SIGNATURE_SIZE]) {
  char hex[2 * LEAGUE_SIGNATURE_SIZE + 1];
  league_hex(signature, LEAGUE_SIGNATURE_SIZE, hex);
  Out o = {out, out_len, n, 0};
  put(&o, "signature\t%s\n", hex);
  return o.full ? 0 : o.used;
}

// Writes two digits a byte, high half first, and a NUL, so out needs 2 * n + 1 bytes.
void league_hex(const uint8_t* bytes, size_t n, char* out) {
  static const char DIGITS[] = "0123456789abcdef";
  for (size_t i = 0; i < n; i++) {
    out[2 * i] = DIGITS[bytes[i] >> 4];
    out[2 * i + 1] = DIGITS[bytes[i] & 15];
  }
  out[2 * n] = 0;
}

// The text must have exactly two digits for each byte, in either case. On a bad digit it returns 1
// with the earlier bytes already written.
int league_unhex(const char* text, size_t text_len, uint8_t* out, size_t n) {
  if (text_len != 2 * n) return 1;
  for (size_t i = 0; i < n; i++) {
    int hi = hex_value(text[2 * i]);
    int lo = hex_value(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return 1;
    out[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return 0;
}

namespace {

const char BASE36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Fills from the right, with leading zeros and no terminator: 37 in two digits gives "11". The
// value must not be negative, or the remainder would index before the table.
void base36(int64_t value, int digits, char* out) {
  for (int i = digits - 1; i >= 0; i--) {
    out[i] = BASE36[value % 36];
    value /= 36;
  }
}

int is_base36(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

}  // namespace

// Builds 12 characters and a NUL, so out needs 13 bytes. Scores from system 37 with sequence 100
// give "S110002S.HDL". The remainders make names repeat: systems 1 and 1297 share their two
// digits, so the packet's contents, not its name, identify it.
void league_packet_name(int kind, int system, int64_t sequence, char* out) {
  out[0] = kind == LEAGUE_STANDINGS ? 'T' : 'S';
  base36(system % (36 * 36), 2, out + 1);
  base36(sequence % (36LL * 36 * 36 * 36 * 36), 5, out + 3);
  std::memcpy(out + 8, ".HDL", 5);
}

// Tests only the shape of the name and takes either case. The exact length is checked first so
// that the fixed positions below exist.
int league_is_packet_name(const char* name) {
  if (std::strlen(name) != 12) return 0;
  char k = name[0];
  if (k != 'S' && k != 's' && k != 'T' && k != 't') return 0;
  for (int i = 1; i < 8; i++)
    if (!is_base36(name[i])) return 0;
  const char* ext = name + 8;
  return ext[0] == '.' && (ext[1] == 'H' || ext[1] == 'h') &&
         (ext[2] == 'D' || ext[2] == 'd') && (ext[3] == 'L' || ext[3] == 'l');
}
