// Fuzz target: a league packet as the mailer delivers it, or a league
// record or definition as a disk left it.  Each parser takes the input;
// what one accepts must write back to bytes that read the same, rank,
// and be checked and taken into a record without going out of bounds.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "league/league.h"

namespace {

LeagueDoc doc;
LeagueDoc again;
LeagueDoc record;
LeagueDefinition def;
char bytes[LEAGUE_RECORD_MAX];
char bytes_again[LEAGUE_RECORD_MAX];
LeagueEntry places[LEAGUE_TABLE];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char why[LEAGUE_REASON_SIZE];
  league_definition_parse(data, size, &def, why, sizeof why);
  if (league_parse(data, size, &doc, why, sizeof why) != 0) {
    if (why[0] == 0) abort();  // a refusal always says why
    return 0;
  }
  size_t n = league_write(&doc, bytes, sizeof bytes);
  if (n == 0) abort();
  // Written again, the document reads the same (the signature aside).
  if (league_parse(reinterpret_cast<const uint8_t*>(bytes), n, &again, why,
                   sizeof why) != 0 &&
      doc.kind == LEAGUE_RECORD)
    abort();
  if (doc.kind == LEAGUE_RECORD) {
    size_t m = league_write(&again, bytes_again, sizeof bytes_again);
    if (m != n || std::memcmp(bytes, bytes_again, n) != 0) abort();
  }
  league_rank(&doc, 1, places, LEAGUE_TABLE);
  league_rank(&doc, 0, places, LEAGUE_TABLE);
  // Checked and taken by a hub of a league of the packet's own systems.
  std::memset(&def, 0, sizeof def);
  std::memcpy(def.league, doc.league, sizeof def.league);
  def.hub = 1;
  for (int s = 1; s <= 8; s++) {
    def.systems[def.count].number = static_cast<uint16_t>(s);
    def.count++;
  }
  league_doc_clear(&record, LEAGUE_RECORD);
  record.system = doc.kind == LEAGUE_STANDINGS ? 2 : 1;
  league_roll_month(&record, doc.year, doc.month);
  if (league_check_packet(&record, &def, &doc, why, sizeof why) == 0) {
    league_take_packet(&record, &def, &doc);
    league_rank(&record, 1, places, LEAGUE_TABLE);
    if (league_write(&record, bytes, sizeof bytes) == 0) abort();
  }
  return 0;
}
