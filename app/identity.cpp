// The identity texts (product, version, maker and the two credit words),
// kept as a table of transformed numbers guarded by a checksum and turned
// into characters at start-up.  Where the texts are shown is up to others.
#include <cstring>

#include "app/app.h"
#include "bbs/bbs.h"
#include "door/door.h"

// Each character c is stored as a number n with
// ((n + ID_OFFSET_IN) / ID_DIVISOR - ID_OFFSET_OUT) & 0xFF == c.
static constexpr uint32_t ID_OFFSET_IN = 104729;
static constexpr uint32_t ID_DIVISOR = 1237;
static constexpr uint32_t ID_OFFSET_OUT = 59;

// Members in table order with the number of characters each takes.
struct IdentityMember {
  char* text;
  int length;
  int capacity;
};

static const IdentityMember identity_members[] = {
    {id_product, 8, sizeof id_product}, {id_version, 3, sizeof id_version},
    {id_maker, 16, sizeof id_maker},    {id_credit1, 4, sizeof id_credit1},
    {id_credit2, 8, sizeof id_credit2},
};

const uint32_t identity_table[] = {
    4175065u,  10872595u, 9919122u, 11176538u, 7969481u,  3592859u,  12439147u,
    9932622u,  1929371u,  8892065u, 4777912u,  2591053u,  9922713u,  5802598u,
    1675529u,  11769295u, 1059296u, 10538442u, 11832545u, 1908115u,  10518533u,
    8977051u,  8022828u,  8649930u, 11494544u, 1674166u,  3595205u,  1321561u,
    10560498u, 3893870u,  9911092u, 9572311u,  2005807u,  10544685u, 10245297u,
    9298948u,  8322660u,  1692924u, 12444168u,
};
const int identity_table_count =
    sizeof identity_table / sizeof identity_table[0];
const uint32_t identity_table_sum = 0xc478916au;

static_assert(sizeof identity_table / sizeof identity_table[0] ==
                  8 + 3 + 16 + 4 + 8,
              "one number per character of the five members");

// FNV-1a over the numbers' little-endian bytes.
uint32_t identity_checksum(const uint32_t* table, int count) {
  uint32_t hash = 2166136261u;
  for (int i = 0; i < count; i++) {
    for (int shift = 0; shift < 32; shift += 8) {
      hash ^= (table[i] >> shift) & 0xFFu;
      hash *= 16777619u;
    }
  }
  return hash;
}

int decode_identity_table(const uint32_t* table, int count,
                          uint32_t expected_sum) {
  int total = 0;
  for (const IdentityMember& m : identity_members) total += m.length;
  if (count != total || identity_checksum(table, count) != expected_sum)
    return 1;
  int at = 0;
  for (const IdentityMember& m : identity_members) {
    int n = m.length < m.capacity ? m.length : m.capacity - 1;
    for (int i = 0; i < n; i++) {
      uint64_t value = (uint64_t)table[at + i] + ID_OFFSET_IN;
      m.text[i] = (char)((value / ID_DIVISOR - ID_OFFSET_OUT) & 0xFFu);
    }
    m.text[n] = '\0';
    at += m.length;
  }
  return 0;
}

void init_identity_strings() {
  if (decode_identity_table(identity_table, identity_table_count,
                            identity_table_sum) != 0)
    log_error(LOG_FATAL, settings.log_path,
              "Program identity texts have been altered.");
}
