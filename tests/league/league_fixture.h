// What the league tests share: documents built in a few lines, packets as
// the bytes a member would send (signed with a key made for the test),
// and a league definition of a hub and two members.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "league/league.h"

namespace league_test {

inline std::unique_ptr<LeagueDoc> new_doc(int kind) {
  auto d = std::make_unique<LeagueDoc>();
  league_doc_clear(d.get(), kind);
  return d;
}

inline LeagueEntry entry(int system, int32_t profit, const char* name,
                         int game = 0, const char* date = " 9:05,  2nd") {
  LeagueEntry e{};
  e.system = static_cast<uint16_t>(system);
  e.profit = profit;
  e.game = static_cast<uint8_t>(game);
  std::snprintf(e.name, sizeof e.name, "%.39s", name);
  std::snprintf(e.date, sizeof e.date, "%.29s", date);
  return e;
}

// A member's scores for March 2026.
inline std::unique_ptr<LeagueDoc> scores(int system, int64_t sequence,
                                         int year = 2026, int month = 3) {
  auto d = new_doc(LEAGUE_SCORES);
  std::snprintf(d->league, sizeof d->league, "%s", "TESTLG");
  d->system = static_cast<uint16_t>(system);
  d->year = static_cast<int16_t>(year);
  d->month = static_cast<int8_t>(month);
  d->sequence = sequence;
  d->total = 17;
  d->best[d->best_count++] = entry(system, 40, "Alice");
  d->best[d->best_count++] = entry(system, 5, "Bob", 2);
  d->worst[d->worst_count++] = entry(system, -30, "Carol", 3);
  return d;
}

inline std::string written(const LeagueDoc& d) {
  static char out[LEAGUE_RECORD_MAX];
  size_t n = league_write(&d, out, sizeof out);
  return std::string(out, n);
}

// A packet's bytes with a signature line of the given bytes.
inline std::string with_signature(const std::string& body, uint8_t fill = 7) {
  uint8_t sig[LEAGUE_SIGNATURE_SIZE];
  std::memset(sig, fill, sizeof sig);
  std::string out = body;
  out.resize(body.size() + 200);
  size_t n = league_append_signature(out.data(), body.size(), out.size(), sig);
  out.resize(n);
  return out;
}

inline int parse(const std::string& bytes, LeagueDoc* d, std::string* why) {
  char reason[LEAGUE_REASON_SIZE];
  int r = league_parse(reinterpret_cast<const uint8_t*>(bytes.data()),
                       bytes.size(), d, reason, sizeof reason);
  *why = reason;
  return r;
}

// Hub 1, members 2 and 3, keys all zero but one byte each.
inline LeagueDefinition definition() {
  LeagueDefinition def{};
  std::snprintf(def.league, sizeof def.league, "%s", "TESTLG");
  std::snprintf(def.title, sizeof def.title, "%s", "Test League");
  def.hub = 1;
  for (int s = 1; s <= 3; s++) {
    LeagueSystem& m = def.systems[def.count++];
    m.number = static_cast<uint16_t>(s);
    m.key[0] = static_cast<uint8_t>(s);
    std::snprintf(m.bbs, sizeof m.bbs, "BBS %d", s);
  }
  return def;
}

}  // namespace league_test
