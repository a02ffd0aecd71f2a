// The league's tables and its month: ranking the sessions of every system,
// starting a new month with last month's winner kept, the checks a packet
// must pass against the record and taking it in, and the packets a system
// makes from its own game record.  Pure: files and signatures are others'.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "league/league.h"
#include "poker/poker.h"

namespace {

// Gives nullptr for a system with no slot yet, which league_check_packet takes as a first packet.
const LeagueMember* find_member(const LeagueDoc* d, int system) {
  for (int i = 0; i < d->member_count; i++)
    if (d->members[i].system == system) return &d->members[i];
  return nullptr;
}

// Finds the system's slot or adds a zeroed one, so a new member starts with sequence and total 0.
// Gives nullptr when the list is full, which callers must test.
LeagueMember* member_slot(LeagueDoc* d, int system) {
  for (int i = 0; i < d->member_count; i++)
    if (d->members[i].system == system) return &d->members[i];
  if (d->member_count >= LEAGUE_MAX_SYSTEMS) return nullptr;
  LeagueMember* m = &d->members[d->member_count++];
  std::memset(m, 0, sizeof *m);
  m->system = static_cast<uint16_t>(system);
  return m;
}

// Keeps the entries of a table not sent by system, in their order.
int drop_system(LeagueEntry* table, int count, int system) {
  // Works in place: kept does not pass i, so no unread entry is overwritten. Dropping 3 from
  // systems 3, 5, 3, 7 leaves 5, 7 and returns 2.
  int kept = 0;
  for (int i = 0; i < count; i++)
    if (table[i].system != system) table[kept++] = table[i];
  return kept;
}

// Returns the new count. Entries that no longer fit the record's table are left out without an
// error.
int append(LeagueEntry* table, int count, const LeagueEntry* from, int n) {
  for (int i = 0; i < n && count < LEAGUE_RECORD_ENTRIES; i++)
    table[count++] = from[i];
  return count;
}

int fail(char* reason, size_t len, const char* what) {
  std::snprintf(reason, len, "%s", what);
  return 1;
}

}  // namespace

// Numbers months in one unbroken row, so they compare across a year's end: December 2024 is 24299
// and January 2025 is 24300.
int league_month_index(int year, int month) {
  return year * 12 + (month - 1);
}

// Copies the best or worst table, ranks the copy and gives the first max entries, so the document
// keeps its own order. The work array is shared between calls and holds LEAGUE_RECORD_ENTRIES, the
// most a table may have.
int league_rank(const LeagueDoc* doc, int best, LeagueEntry* out, int max) {
  const LeagueEntry* from = best ? doc->best : doc->worst;
  int n = best ? doc->best_count : doc->worst_count;
  static LeagueEntry all[LEAGUE_RECORD_ENTRIES];
  std::copy(from, from + n, all);
  // Highest profit first for best, lowest first for worst. Being stable, the sort leaves equal
  // profits in table order.
  std::stable_sort(all, all + n,
                   [best](const LeagueEntry& a, const LeagueEntry& b) {
                     return best ? a.profit > b.profit : a.profit < b.profit;
                   });
  int count = n < max ? n : max;
  std::copy(all, all + count, out);
  return count;
}

// Returns 1 when the record was changed and so needs saving, 0 when it is already in this month. A
// year of 0 marks a new record with no month, which has no winner to pick.
int league_roll_month(LeagueDoc* record, int year, int month) {
  int now = league_month_index(year, month);
  int was = league_month_index(record->year, record->month);
  if (record->year != 0 && now == was) return 0;
  LeagueEntry top;
  if (record->year != 0 && now > was) {
    // Must come before the tables are emptied below. With no entry in the best table the earlier
    // winner stays, under its own month.
    if (league_rank(record, 1, &top, 1) == 1) {
      record->winner = top;
      record->has_winner = 1;
      record->winner_year = record->year;
      record->winner_month = record->month;
    }
  } else if (record->year != 0) {
    // A record of a month still to come: this system's clock ran ahead and
    // has been put right.  Kept, it would refuse every packet until the
    // clock caught up; its tables start again (the members' next packets
    // each carry their whole month) and a winner later than now goes.
    if (record->has_winner &&
        league_month_index(record->winner_year, record->winner_month) > now)
      record->has_winner = 0;
  }
  record->best_count = 0;
  record->worst_count = 0;
  // Only the totals go. The members keep their slots and sequence numbers, so an old packet is
  // still refused after the month has turned.
  for (int i = 0; i < record->member_count; i++) record->members[i].total = 0;
  record->year = static_cast<int16_t>(year);
  record->month = static_cast<int8_t>(month);
  return 1;
}

// Changes nothing and returns 0 when the packet may be taken in. The month is compared with the
// record's, so league_roll_month must have run first; otherwise the first packet of a new month is
// refused as still to come.
int league_check_packet(const LeagueDoc* record, const LeagueDefinition* def,
                        const LeagueDoc* packet, char* reason,
                        size_t reason_len) {
  if (std::strcmp(packet->league, def->league) != 0)
    return fail(reason, reason_len, "a packet of another league");
  if (league_find_system(def, packet->system) == nullptr)
    return fail(reason, reason_len, "from a system that is no member");
  int hub = record->system == def->hub;
  if (packet->kind == LEAGUE_SCORES && !hub)
    return fail(reason, reason_len, "scores sent to a member, not the hub");
  // Standings pass only from the hub to a member; the hub does not take any itself.
  if (packet->kind == LEAGUE_STANDINGS && (hub || packet->system != def->hub))
    return fail(reason, reason_len, "standings not sent by the hub");
  if (packet->kind != LEAGUE_SCORES && packet->kind != LEAGUE_STANDINGS)
    return fail(reason, reason_len, "not a packet");
  const LeagueEntry* tables[2] = {packet->best, packet->worst};
  int counts[2] = {packet->best_count, packet->worst_count};
  for (int t = 0; t < 2; t++)
    for (int i = 0; i < counts[t]; i++) {
      int s = tables[t][i].system;
      // A scores packet may hold only its sender's sessions, while standings may name any system
      // in the definition.
      if (packet->kind == LEAGUE_SCORES ? s != packet->system
                                        : league_find_system(def, s) == nullptr)
        return fail(reason, reason_len, "an entry of another system");
    }
  const LeagueMember* known = find_member(record, packet->system);
  // Numbers must rise but may leave gaps, so a lost packet does not block the next. A slot that
  // only standings have filled has sequence 0, and the parser wants at least 1 in a packet.
  if (known != nullptr && packet->sequence <= known->sequence)
    return fail(reason, reason_len,
                "a sequence number already taken (a replay)");
  int month = league_month_index(packet->year, packet->month);
  int current = league_month_index(record->year, record->month);
  if (month < current) return fail(reason, reason_len, "a month gone by");
  if (month > current) return fail(reason, reason_len, "a month still to come");
  return 0;
}

// Expects a packet that league_check_packet has passed, as it does not check again. Scores replace
// what one system sent before; standings replace both tables and the totals.
void league_take_packet(LeagueDoc* record, const LeagueDefinition* def,
                        const LeagueDoc* packet) {
  if (packet->kind == LEAGUE_SCORES) {
    int s = packet->system;
    // A scores packet carries the system's whole month, so its old entries go first. Without this,
    // a session sent in two packets would stand in the table twice.
    record->best_count = drop_system(record->best, record->best_count, s);
    record->worst_count = drop_system(record->worst, record->worst_count, s);
    record->best_count = append(record->best, record->best_count, packet->best,
                                packet->best_count);
    record->worst_count = append(record->worst, record->worst_count,
                                 packet->worst, packet->worst_count);
    LeagueMember* m = member_slot(record, s);
    if (m != nullptr) {
      m->sequence = packet->sequence;
      m->total = packet->total;
    }
  } else {
    record->best_count =
        append(record->best, 0, packet->best, packet->best_count);
    record->worst_count =
        append(record->worst, 0, packet->worst, packet->worst_count);
    // Cleared first so that a member the standings no longer list does not keep an old total.
    for (int i = 0; i < record->member_count; i++) record->members[i].total = 0;
    for (int i = 0; i < packet->member_count; i++) {
      LeagueMember* m = member_slot(record, packet->members[i].system);
      // Only the total is taken: the sequences in standings are sent as 0 and would wipe out known
      // ones.
      if (m != nullptr) m->total = packet->members[i].total;
    }
    LeagueMember* hub = member_slot(record, packet->system);
    // Kept under the hub's system number, where league_check_packet looks for it when the next
    // standings arrive.
    if (hub != nullptr) hub->sequence = packet->sequence;
    // Standings without a winner leave the one already in the record.
    if (packet->has_winner) {
      record->has_winner = 1;
      record->winner = packet->winner;
      record->winner_year = packet->winner_year;
      record->winner_month = packet->winner_month;
    }
  }
  // The BBS names come from this system's own definition, never from a
  // packet.
  for (int i = 0; i < record->member_count; i++) {
    const LeagueSystem* known =
        league_find_system(def, record->members[i].system);
    std::snprintf(record->members[i].bbs, sizeof record->members[i].bbs, "%s",
                  known ? known->bbs : "");
  }
}

// Makes an unsigned document from the hub's record. The record keeps its longer tables; only the
// first LEAGUE_TABLE places of each go out.
void league_make_standings(const LeagueDoc* record, int64_t sequence,
                           LeagueDoc* out) {
  league_doc_clear(out, LEAGUE_STANDINGS);
  std::memcpy(out->league, record->league, sizeof out->league);
  out->system = record->system;
  out->year = record->year;
  out->month = record->month;
  out->sequence = sequence;
  out->best_count = league_rank(record, 1, out->best, LEAGUE_TABLE);
  out->worst_count = league_rank(record, 0, out->worst, LEAGUE_TABLE);
  for (int i = 0; i < record->member_count; i++) {
    out->members[i] = record->members[i];
    // The members' sequence numbers and BBS names are not sent, as league_take_packet uses neither
    // from standings.
    out->members[i].sequence = 0;
    out->members[i].bbs[0] = 0;
  }
  out->member_count = record->member_count;
  out->has_winner = record->has_winner;
  out->winner = record->winner;
  out->winner_year = record->winner_year;
  out->winner_month = record->winner_month;
}

namespace {

// The ranked places of one monthly table of d that are real sessions.
int real_places(const GameData* d, int best, int system, LeagueEntry* out) {
  int n = 0;
  ScoreRow row;
  for (int s = 0; s < SCORE_RANKED; s++) {
    const char* field = best ? d->top_name[s] : d->worst_name[s];
    // An empty name marks an unused place.
    if (field[0] == 0) continue;
    // Fake-mode sessions are recorded behind "F-": they stay home.
    if (field[0] == 'F' && field[1] == '-') continue;
    const char* date = best ? d->top_date[s] : d->worst_date[s];
    row.profit = best ? d->top_profit[s] : d->worst_profit[s];
    row.game = best ? d->top_game[s] : d->worst_game[s];
    copy_field_text(field, SCORE_NAME_SIZE, row.name, sizeof row.name);
    copy_field_text(date, SCORE_DATE_SIZE, row.date, sizeof row.date);
    LeagueEntry* e = &out[n++];
    e->system = static_cast<uint16_t>(system);
    e->profit = row.profit;
    // A game type out of range becomes 0, since read_entry would refuse the whole packet for it.
    e->game = static_cast<uint8_t>(
        row.game >= 0 && row.game < GAME_TYPES ? row.game : 0);
    std::memcpy(e->name, row.name, sizeof e->name);
    std::memcpy(e->date, row.date, sizeof e->date);
  }
  return n;
}

}  // namespace

void league_make_scores(const GameData* d, int table_year,
                        const LeagueDefinition* def, int system, int year,
                        int month, int64_t sequence, LeagueDoc* out) {
  league_doc_clear(out, LEAGUE_SCORES);
  std::memcpy(out->league, def->league, sizeof out->league);
  out->system = static_cast<uint16_t>(system);
  out->year = static_cast<int16_t>(year);
  out->month = static_cast<int8_t>(month);
  out->sequence = sequence;
  // table_month counts from 0, so January is 0 + 1. When the game record's table belongs to
  // another month, the packet goes out with total 0 and no entries, not with old sessions under
  // the new month.
  if (table_year != year || d->table_month + 1 != month) return;
  out->total = d->month_profit;
  out->best_count = real_places(d, 1, system, out->best);
  out->worst_count = real_places(d, 0, system, out->worst);
}

// Takes the larger of last_sent + 1 and now / 60. With last_sent 100, now 6600 gives 110 and now
// 600 gives 101. If last_sent is lost and starts again at 0, the clock still lifts the number
// above earlier ones that came from it. Returns 0, which the parser refuses as a sequence, when
// the range is used up.
int64_t league_next_sequence(int64_t last_sent, int64_t now) {
  int64_t minutes = now / 60;
  int64_t next = last_sent + 1;
  if (minutes > next) next = minutes;
  return next > LEAGUE_SEQUENCE_MAX ? 0 : next;
}

// The pointer leads into the record, so it holds only while the record is unchanged. An unknown
// system gives an empty text.
const char* league_bbs_name(const LeagueDoc* record, int system) {
  const LeagueMember* m = find_member(record, system);
  return m ? m->bbs : "";
}

int32_t league_total(const LeagueDoc* record) {
  // Summed in 64 bits because two totals can pass the 32-bit range: 2000000000 twice is
  // 4000000000, which is returned as 2147483647.
  int64_t sum = 0;
  for (int i = 0; i < record->member_count; i++)
    sum += record->members[i].total;
  if (sum > INT32_MAX) sum = INT32_MAX;
  if (sum < INT32_MIN) sum = INT32_MIN;
  return static_cast<int32_t>(sum);
}
