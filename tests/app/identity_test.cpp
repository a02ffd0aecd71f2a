// The identity texts: the built-in table decodes to this project's names,
// the status banner fits its 49 characters exactly, and any change to the
// stored numbers is caught by the check before a text is touched.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"

namespace {

// Fills all five texts with markers first, so that a later check can tell a refused decode, which
// leaves "untouched" in id_product, from one that wrote its texts.
void blank_texts() {
  std::strcpy(id_product, "untouched");
  std::strcpy(id_version, "-");
  std::strcpy(id_maker, "-");
  std::strcpy(id_credit1, "-");
  std::strcpy(id_credit2, "-");
}

TEST(Identity, BuiltInTableGivesTheProjectsNames) {
  blank_texts();
  init_identity_strings();
  EXPECT_STREQ(id_product, "HoldDraw");
  EXPECT_STREQ(id_version, "1.0");
  EXPECT_STREQ(id_maker, "HoldDraw Project");
  EXPECT_STREQ(id_credit1, "Free");
  EXPECT_STREQ(id_credit2, "Software");
}

TEST(Identity, StatusBannerFillsItsFieldExactly) {
  init_identity_strings();
  // 49 characters and the closing null fill these 50 bytes exactly, so a text one character longer
  // would no longer fit.
  char banner[50];
  EXPECT_EQ(format_status_banner(banner, sizeof banner), 49);
  EXPECT_STREQ(banner, "HoldDraw V1.0, Free Software, by HoldDraw Project");
}

TEST(Identity, EveryAlteredNumberIsCaught) {
  std::vector<uint32_t> table(identity_table,
                              identity_table + identity_table_count);
  // The unaltered table has to match its stored sum first; otherwise the refusals below would
  // prove nothing about the alterations.
  ASSERT_EQ(identity_checksum(table.data(), identity_table_count),
            identity_table_sum);
  for (int i = 0; i < identity_table_count; i++) {
    // Each value flips a single bit by XOR (bit 0, bit 8 or bit 31), so the number always differs
    // from the stored one.
    for (uint32_t change : {1u, 0x100u, 0x80000000u}) {
      std::vector<uint32_t> altered = table;
      altered[i] ^= change;
      blank_texts();
      EXPECT_EQ(decode_identity_table(altered.data(), identity_table_count,
                                      identity_table_sum),
                1)
          << "number " << i << " changed by " << change;
      EXPECT_STREQ(id_product, "untouched");
    }
  }
}

TEST(Identity, TableOfTheWrongLengthIsRefused) {
  std::vector<uint32_t> longer(identity_table,
                               identity_table + identity_table_count);
  longer.push_back(longer.back());
  blank_texts();
  // The sum is worked out anew for the wrong length and therefore matches, which leaves the count
  // as the only ground for refusal.
  uint32_t sum =
      identity_checksum(longer.data(), static_cast<int>(longer.size()));
  EXPECT_EQ(decode_identity_table(longer.data(),
                                  static_cast<int>(longer.size()), sum),
            1);
  EXPECT_EQ(decode_identity_table(
                identity_table, identity_table_count - 1,
                identity_checksum(identity_table, identity_table_count - 1)),
            1);
  // One check serves both calls, as the texts were blanked only once before them.
  EXPECT_STREQ(id_product, "untouched");
}

}  // namespace
