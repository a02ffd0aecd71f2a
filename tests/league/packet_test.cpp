// The league's line format: documents written and read back the same, a
// table of broken, truncated, oversized and hostile inputs each refused
// with its reason, texts cleaned as the door cleans its own, and the
// packets' file names.
#include <gtest/gtest.h>

#include "league/league_fixture.h"

namespace {

using league_test::new_doc;
using league_test::parse;
using league_test::scores;
using league_test::with_signature;
using league_test::written;

// parse returns 0 on success; otherwise it leaves its reason in why, which a failed check prints.
TEST(LeaguePacket, ScoresRoundTripWithTheSignature) {
  auto sent = scores(2, 12345);
  // Each signature byte is the filler 0xAB and parse still accepts it: parsing judges the form of
  // the signature line, not whether it is genuine.
  std::string bytes = with_signature(written(*sent), 0xAB);
  auto got = new_doc(0);
  std::string why;
  ASSERT_EQ(parse(bytes, got.get(), &why), 0) << why;
  EXPECT_EQ(got->kind, LEAGUE_SCORES);
  EXPECT_STREQ(got->league, "TESTLG");
  EXPECT_EQ(got->system, 2);
  EXPECT_EQ(got->year, 2026);
  EXPECT_EQ(got->month, 3);
  EXPECT_EQ(got->sequence, 12345);
  EXPECT_EQ(got->total, 17);
  ASSERT_EQ(got->best_count, 2);
  ASSERT_EQ(got->worst_count, 1);
  EXPECT_STREQ(got->best[1].name, "Bob");
  EXPECT_EQ(got->best[1].game, 2);
  EXPECT_STREQ(got->best[0].date, " 9:05,  2nd");
  EXPECT_EQ(got->worst[0].profit, -30);
  // The signature covers every byte before its own line.
  EXPECT_EQ(got->signed_len, written(*sent).size());
  EXPECT_EQ(got->signature[0], 0xAB);
  EXPECT_EQ(got->signature[LEAGUE_SIGNATURE_SIZE - 1], 0xAB);
}

// A record is parsed without a signature line, which a scores packet must have; a signed record is
// among the refused inputs below.
TEST(LeaguePacket, RecordRoundTripKeepsMembersAndWinner) {
  auto r = new_doc(LEAGUE_RECORD);
  std::snprintf(r->league, sizeof r->league, "%s", "TESTLG");
  std::snprintf(r->title, sizeof r->title, "%s", "Test League");
  r->system = 3;
  r->year = 2026;
  r->month = 4;
  r->sent = 99;
  r->members[r->member_count++] = {2, 50, -7, "The Second BBS"};
  r->has_winner = 1;
  r->winner = league_test::entry(2, 80, "Dana", 1);
  r->winner_year = 2026;
  r->winner_month = 3;
  // The entries share system and name and differ only in profit, so the count also shows that
  // equal callers are not merged.
  for (int i = 0; i < 25; i++)
    r->best[r->best_count++] = league_test::entry(2, i, "Many");
  std::string bytes = written(*r);
  auto got = new_doc(0);
  std::string why;
  ASSERT_EQ(parse(bytes, got.get(), &why), 0) << why;
  // Writing the parsed record again compares all written fields at once. The single checks after
  // it catch what that cannot: a field the writer itself leaves out.
  EXPECT_EQ(written(*got), bytes);
  EXPECT_STREQ(got->members[0].bbs, "The Second BBS");
  EXPECT_EQ(got->members[0].total, -7);
  EXPECT_STREQ(got->winner.name, "Dana");
  EXPECT_EQ(got->winner_month, 3);
  EXPECT_EQ(got->best_count, 25);
}

// bytes is a std::string so that a case can carry a NUL without ending there; reason is only a
// fragment of the parser's message.
struct Broken {
  const char* what;
  std::string bytes;
  const char* reason;
};

TEST(LeaguePacket, BrokenInputsAreRefusedWithTheirReason) {
  // good is a whole signed packet, body the same without its signature line. A bad line added to
  // body must be refused for its own fault and not for the missing signature, so lines have to be
  // judged before the end is.
  const std::string good = with_signature(written(*scores(2, 5)));
  const std::string body = written(*scores(2, 5));
  // The body already has two best entries, so LEAGUE_TABLE more make two too many.
  std::string eleven = body;
  for (int i = 0; i < LEAGUE_TABLE; i++)
    eleven += "best\t2\t1\t0\t9:00\tExtra\n";
  std::string nul = good;
  // The first line with its tab and newline fills bytes 0 to 17, so byte 20 is the n of "kind".
  // The NUL must be reported, not an unknown line.
  nul[20] = 0;
  const Broken cases[] = {
      {"empty", "", "empty"},
      {"truncated", good.substr(0, good.size() - 10), "cut short"},
      {"truncated at a line end", body, "no signature"},
      {"a NUL byte", nul, "NUL"},
      {"another format", "HOLDDRAW-LEAGUE\t2\n", "unknown format"},
      {"not a league file", "PK\x03\x04\n", "not a league file"},
      {"kind not second", "HOLDDRAW-LEAGUE\t1\nleague\tX\n", "kind must come"},
      {"an unknown kind", "HOLDDRAW-LEAGUE\t1\nkind\tpoems\n", "unknown kind"},
      {"an unknown line", "HOLDDRAW-LEAGUE\t1\nkind\tscores\nrm\t-rf\n",
       "unknown line"},
      {"a line twice",
       "HOLDDRAW-LEAGUE\t1\nkind\tscores\nsystem\t2\nsystem\t3\n", "twice"},
      {"a bad league id", "HOLDDRAW-LEAGUE\t1\nkind\tscores\nleague\t../etc\n",
       "league id"},
      {"system 0", "HOLDDRAW-LEAGUE\t1\nkind\tscores\nsystem\t0\n",
       "system line"},
      {"a month 13", "HOLDDRAW-LEAGUE\t1\nkind\tscores\nmonth\t2026\t13\n",
       "month line"},
      {"a huge profit", body + "best\t2\t99999999999\t0\tx\tName\n", "profit"},
      {"a game type 4", body + "best\t2\t1\t4\tx\tName\n", "game type"},
      {"a blank name", body + "best\t2\t1\t0\tx\t   \n", "without a name"},
      {"too few fields", body + "best\t2\t1\t0\tName\n", "entry line"},
      {"too many fields", body + "best\t2\t1\t0\ta\tb\tc\td\te\tf\n",
       "too many fields"},
      {"too many entries", eleven, "too many entries"},
      {"a member in scores", body + "member\t3\t1\t1\tX\n", "member line"},
      {"a sent line in a packet", body + "sent\t4\n", "sequence line"},
      {"a short signature", body + "signature\tabcd\n", "signature line"},
      {"not hex", body + "signature\t" + std::string(128, 'g') + "\n",
       "signature line"},
      {"lines after the signature", good + "total\t5\n", "after the signature"},
      {"a signed record",
       with_signature("HOLDDRAW-LEAGUE\t1\nkind\trecord\nleague\tA\n"
                      "system\t1\nmonth\t2026\t3\nsent\t0\n"),
       "signed record"},
      {"no month", "HOLDDRAW-LEAGUE\t1\nkind\tscores\nleague\tA\nsystem\t1\n",
       "missing"},
  };
  for (const Broken& c : cases) {
    auto d = new_doc(0);
    std::string why;
    EXPECT_EQ(parse(c.bytes, d.get(), &why), 1) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
  // The unchanged packet must pass, or the refusals above could come from the base text instead of
  // the faults.
  auto d = new_doc(0);
  std::string why;
  EXPECT_EQ(parse(good, d.get(), &why), 0) << why;
}

// A control byte becomes one blank and the rest of its escape sequence stays as plain text: BEL,
// "Mallory", ESC, "[31m" gives " Mallory [31m". The overlong name is cut to fit, not refused.
TEST(LeaguePacket, NamesAndDatesAreCleanedAndCut) {
  std::string body = written(*scores(2, 5));
  body += "best\t2\t7\t1\t\x1b[2J date\t\x07Mallory\x1b[31m " +
          std::string(60, 'x') + "\n";
  auto d = new_doc(0);
  std::string why;
  ASSERT_EQ(parse(with_signature(body), d.get(), &why), 0) << why;
  // The two entries from scores come first, so the added line is at index 2.
  const LeagueEntry& e = d->best[2];
  EXPECT_EQ(std::string(e.name).size(), SCORE_NAME_SIZE - 1u);
  EXPECT_EQ(std::string(e.name).substr(0, 17), " Mallory [31m xxx");
  EXPECT_EQ(std::string(e.date), " [2J date");
  // This works because the name is ASCII; a CP437 byte above 127 would fail where char is signed.
  for (const char* p = e.name; *p; ++p) EXPECT_GE(*p, 32);
}

TEST(LeaguePacket, AWriterRefusesWhatDoesNotFit) {
  auto d = scores(2, 5);
  char small[64];
  // 0 means the document did not fit, so callers must check for it before using the buffer.
  EXPECT_EQ(league_write(d.get(), small, sizeof small), 0u);
  // A full scores packet stays far below the mailer's 8 KiB bound.
  for (int i = d->best_count; i < LEAGUE_TABLE; i++)
    d->best[d->best_count++] = league_test::entry(
        2, 1, std::string(39, 'N').c_str(), 0, std::string(29, 'D').c_str());
  for (int i = d->worst_count; i < LEAGUE_TABLE; i++)
    d->worst[d->worst_count++] = d->best[0];
  std::string bytes = with_signature(written(*d));
  EXPECT_LT(bytes.size(), static_cast<size_t>(LEAGUE_PACKET_MAX));
}

// A name is S for scores or T for standings, the system in two digits, and the sequence as five
// base-36 digits. 29981196 is 17, 30, 21, 23, 0 in base 36, which gives HULN0; the next sequence
// ends in 1.
TEST(LeaguePacket, FileNamesAreEightThreeAndUniquePerSystemAndSequence) {
  char a[16], b[16], c[16], t[16];
  league_packet_name(LEAGUE_SCORES, 2, 29981196, a);
  league_packet_name(LEAGUE_SCORES, 2, 29981197, b);
  league_packet_name(LEAGUE_SCORES, 3, 29981196, c);
  league_packet_name(LEAGUE_STANDINGS, 2, 29981196, t);
  EXPECT_STREQ(a, "S02HULN0.HDL");
  EXPECT_STREQ(b, "S02HULN1.HDL");
  EXPECT_STREQ(c, "S03HULN0.HDL");
  EXPECT_STREQ(t, "T02HULN0.HDL");
  EXPECT_TRUE(league_is_packet_name(a));
  EXPECT_TRUE(league_is_packet_name("s02huln0.hdl"));
  // Each name breaks one part of the pattern: extension, first letter, length, a tail, a path, a
  // leading dot, or a character that is no base-36 digit.
  const char* not_ours[] = {"S02HULN0.PKT",   "X02HULN0.HDL",  "S02HUL.HDL",
                            "S02HULN0.HDL.1", "../S02HUL.HDL", ".S02HULN0.HDL",
                            "S02HU-N0.HDL"};
  for (const char* n : not_ours) EXPECT_FALSE(league_is_packet_name(n)) << n;
}

}  // namespace
