// The league's tables and month: ranking across systems, the checks a
// packet must pass (another league, a stranger, the wrong direction, a
// replay, an old or a future month), a system's scores replacing its
// earlier ones, the hub's standings taken whole, a new month keeping last
// month's winner, and the scores a system makes of its own game record.
#include <gtest/gtest.h>

#include "league/league_fixture.h"
#include "records/records_fixture.h"

namespace {

using league_test::definition;
using league_test::entry;
using league_test::new_doc;
using league_test::scores;

// The hub's record for March 2026, nothing taken yet.
std::unique_ptr<LeagueDoc> hub_record() {
  auto r = new_doc(LEAGUE_RECORD);
  std::snprintf(r->league, sizeof r->league, "%s", "TESTLG");
  r->system = 1;
  r->year = 2026;
  r->month = 3;
  return r;
}

std::string check(const LeagueDoc& record, const LeagueDoc& packet) {
  LeagueDefinition def = definition();
  char why[LEAGUE_REASON_SIZE] = "";
  if (league_check_packet(&record, &def, &packet, why, sizeof why) == 0)
    return "";
  return why;
}

TEST(LeagueStandings, RanksAcrossSystemsAndKeepsSameNamesApart) {
  auto r = hub_record();
  LeagueDefinition def = definition();
  league_take_packet(r.get(), &def, scores(2, 10).get());
  auto other = scores(3, 10);
  other->best[0].profit = 60;  // Alice of BBS 3 beats Alice of BBS 2
  league_take_packet(r.get(), &def, other.get());
  LeagueEntry best[LEAGUE_TABLE], worst[LEAGUE_TABLE];
  ASSERT_EQ(league_rank(r.get(), 1, best, LEAGUE_TABLE), 4);
  EXPECT_EQ(best[0].system, 3);
  EXPECT_STREQ(best[0].name, "Alice");
  EXPECT_EQ(best[1].system, 2);
  EXPECT_STREQ(best[1].name, "Alice");
  // Ties keep the order the systems came in.
  EXPECT_EQ(best[2].system, 2);
  EXPECT_EQ(best[3].system, 3);
  ASSERT_EQ(league_rank(r.get(), 0, worst, LEAGUE_TABLE), 2);
  EXPECT_EQ(worst[0].profit, -30);
  EXPECT_EQ(league_total(r.get()), 34);
  EXPECT_STREQ(league_bbs_name(r.get(), 3), "BBS 3");
  // At most the places asked for.
  EXPECT_EQ(league_rank(r.get(), 1, best, 3), 3);
}

TEST(LeagueStandings, NewScoresReplaceTheSystemsEarlierOnes) {
  auto r = hub_record();
  LeagueDefinition def = definition();
  league_take_packet(r.get(), &def, scores(2, 10).get());
  league_take_packet(r.get(), &def, scores(3, 10).get());
  auto later = scores(2, 11);
  later->best_count = 1;
  later->best[0] = entry(2, 99, "Zed");
  later->worst_count = 0;
  later->total = 1;
  league_take_packet(r.get(), &def, later.get());
  EXPECT_EQ(r->best_count, 3);  // Zed and system 3's two
  EXPECT_EQ(r->worst_count, 1);
  int from_two = 0;
  for (int i = 0; i < r->best_count; i++) from_two += r->best[i].system == 2;
  EXPECT_EQ(from_two, 1);
  EXPECT_EQ(league_total(r.get()), 18);
  EXPECT_EQ(r->members[0].sequence, 11);
}

TEST(LeagueStandings, ChecksRefuseEveryWrongPacket) {
  auto r = hub_record();
  LeagueDefinition def = definition();
  league_take_packet(r.get(), &def, scores(2, 10).get());
  struct Case {
    const char* what;
    std::unique_ptr<LeagueDoc> packet;
    const char* reason;
  };
  auto wrong_league = scores(2, 11);
  std::snprintf(wrong_league->league, sizeof wrong_league->league, "OTHER");
  auto stranger = scores(9, 11);
  auto foreign_entry = scores(2, 11);
  foreign_entry->best[1].system = 3;
  auto standings_to_hub = scores(2, 11);
  standings_to_hub->kind = LEAGUE_STANDINGS;
  Case cases[] = {
      {"another league", std::move(wrong_league), "another league"},
      {"a stranger", std::move(stranger), "no member"},
      {"another system's entry", std::move(foreign_entry), "another system"},
      {"standings sent to the hub", std::move(standings_to_hub), "hub"},
      {"a replay", scores(2, 10), "replay"},
      {"an older sequence", scores(2, 9), "replay"},
      {"an old month", scores(3, 11, 2026, 2), "gone by"},
      {"last year", scores(3, 11, 2025, 3), "gone by"},
      {"a month to come", scores(3, 11, 2026, 4), "still to come"},
  };
  for (const Case& c : cases)
    EXPECT_NE(check(*r, *c.packet).find(c.reason), std::string::npos)
        << c.what << ": " << check(*r, *c.packet);
  EXPECT_EQ(check(*r, *scores(2, 11)), "");
  EXPECT_EQ(check(*r, *scores(3, 1)), "");
}

TEST(LeagueStandings, MembersTakeStandingsOnlyFromTheHub) {
  auto member = hub_record();
  member->system = 2;
  LeagueDefinition def = definition();
  EXPECT_NE(check(*member, *scores(3, 5)).find("not the hub"),
            std::string::npos);
  auto hub = hub_record();
  league_take_packet(hub.get(), &def, scores(2, 10).get());
  league_take_packet(hub.get(), &def, scores(3, 10).get());
  auto standings = new_doc(0);
  league_make_standings(hub.get(), 500, standings.get());
  EXPECT_EQ(standings->kind, LEAGUE_STANDINGS);
  EXPECT_EQ(check(*member, *standings), "");
  auto forged = new_doc(0);
  *forged = *standings;
  forged->system = 3;  // a member posing as the hub
  EXPECT_NE(check(*member, *forged).find("not sent by the hub"),
            std::string::npos);
  league_take_packet(member.get(), &def, standings.get());
  EXPECT_EQ(member->best_count, 4);
  EXPECT_EQ(member->worst_count, 2);
  EXPECT_EQ(league_total(member.get()), 34);
  EXPECT_STREQ(league_bbs_name(member.get(), 3), "BBS 3");
  EXPECT_NE(check(*member, *standings).find("replay"), std::string::npos);
}

TEST(LeagueStandings, ANewMonthKeepsLastMonthsWinner) {
  auto r = hub_record();
  LeagueDefinition def = definition();
  league_take_packet(r.get(), &def, scores(2, 10).get());
  EXPECT_EQ(league_roll_month(r.get(), 2026, 3), 0);  // the same month
  ASSERT_EQ(league_roll_month(r.get(), 2026, 4), 1);
  EXPECT_EQ(r->best_count, 0);
  EXPECT_EQ(r->worst_count, 0);
  EXPECT_EQ(league_total(r.get()), 0);
  EXPECT_EQ(r->members[0].sequence, 10);  // replays stay refused
  ASSERT_EQ(r->has_winner, 1);
  EXPECT_STREQ(r->winner.name, "Alice");
  EXPECT_EQ(r->winner_month, 3);
  // The screen's last rows: the winner's month, then the winner's row.
  LeagueLine lines[LEAGUE_SCREEN_LINES];
  int n = league_screen_lines(r.get(), lines, LEAGUE_SCREEN_LINES);
  ASSERT_GE(n, 2);
  EXPECT_NE(std::string(lines[n - 2].text).find("Winner of March 2026"),
            std::string::npos);
  EXPECT_EQ(std::string(lines[n - 1].text),
            "     Alice                BBS 2                    40   9:05,  2nd"
            "  Draw Poker");
  EXPECT_EQ(lines[n - 1].color, 32);
  // A month without sessions keeps the winner before it.
  ASSERT_EQ(league_roll_month(r.get(), 2026, 5), 1);
  EXPECT_STREQ(r->winner.name, "Alice");
  EXPECT_EQ(r->winner_month, 3);
  EXPECT_NE(check(*r, *scores(2, 11, 2026, 4)).find("gone by"),
            std::string::npos);
}

TEST(LeagueStandings, ARecordAheadOfTheClockGivesWayToIt) {
  LeagueDefinition def = definition();
  // The clock ran a year ahead for one toss and was then put right: the
  // record is of a month still to come, and no packet of this month would
  // ever be taken again.  It starts the clock's month afresh, sequences
  // kept.
  auto r = hub_record();
  league_take_packet(r.get(), &def, scores(2, 10).get());
  ASSERT_EQ(league_roll_month(r.get(), 2027, 3), 1);
  ASSERT_EQ(league_roll_month(r.get(), 2026, 3), 1);
  EXPECT_EQ(r->year, 2026);
  EXPECT_EQ(r->month, 3);
  EXPECT_EQ(r->best_count, 0);
  EXPECT_EQ(check(*r, *scores(2, 11)), "");
  EXPECT_NE(check(*r, *scores(2, 10)).find("replay"), std::string::npos);
  // A winner of a month later than the clock's is dropped with it.
  league_take_packet(r.get(), &def, scores(2, 11).get());
  ASSERT_EQ(league_roll_month(r.get(), 2027, 3), 1);
  league_take_packet(r.get(), &def, scores(2, 12, 2027, 3).get());
  ASSERT_EQ(league_roll_month(r.get(), 2027, 4), 1);
  ASSERT_EQ(r->winner_year, 2027);
  ASSERT_EQ(league_roll_month(r.get(), 2026, 3), 1);
  EXPECT_EQ(r->has_winner, 0);
  // A clock set back for a moment keeps last month's winner: the tables
  // fill again from the members' next packets, each a whole month.
  r = hub_record();
  league_take_packet(r.get(), &def, scores(2, 10).get());
  ASSERT_EQ(league_roll_month(r.get(), 2026, 4), 1);
  ASSERT_EQ(league_roll_month(r.get(), 2026, 3), 1);
  ASSERT_EQ(league_roll_month(r.get(), 2026, 4), 1);
  ASSERT_EQ(r->has_winner, 1);
  EXPECT_EQ(r->winner_year, 2026);
  EXPECT_EQ(r->winner_month, 3);
  EXPECT_STREQ(r->winner.name, "Alice");
}

TEST(LeagueStandings, ScoresOfTheGameRecordLeaveFakeSessionsHome) {
  GameData d{};
  d.table_month = 2;
  d.month_profit = 77;
  records_test::put_entry(d, 1, 0, "Alice", 50, " 9:05,  2nd", 1);
  records_test::put_entry(d, 1, 1, "F-Cheat", 45, " 9:06,  2nd", 0);
  records_test::put_entry(d, 1, 3, "Bob\x1b[2J", 20, " 9:07,  2nd", 3);
  records_test::put_entry(d, 0, 0, "F-Cheat", -40, " 9:08,  2nd", 0);
  records_test::put_entry(d, 0, 1, "Eve", -10, " 9:09,  2nd", 2);
  LeagueDefinition def = definition();
  auto s = new_doc(0);
  league_make_scores(&d, 2026, &def, 2, 2026, 3, 42, s.get());
  EXPECT_EQ(s->kind, LEAGUE_SCORES);
  EXPECT_EQ(s->sequence, 42);
  EXPECT_EQ(s->total, 77);
  ASSERT_EQ(s->best_count, 2);
  EXPECT_STREQ(s->best[0].name, "Alice");
  EXPECT_STREQ(s->best[1].name, "Bob [2J");
  EXPECT_EQ(s->best[1].game, 3);
  ASSERT_EQ(s->worst_count, 1);
  EXPECT_STREQ(s->worst[0].name, "Eve");
  // Tables of an earlier month send nothing for this one.
  league_make_scores(&d, 2026, &def, 2, 2026, 4, 43, s.get());
  EXPECT_EQ(s->best_count, 0);
  EXPECT_EQ(s->worst_count, 0);
  EXPECT_EQ(s->total, 0);
  EXPECT_EQ(s->month, 4);
}

TEST(LeagueStandings, SequencesOnlyGrow) {
  EXPECT_EQ(league_next_sequence(0, 6000), 100);
  EXPECT_EQ(league_next_sequence(100, 6000), 101);
  EXPECT_EQ(league_next_sequence(5000, 6000), 5001);
  EXPECT_EQ(league_next_sequence(99, 60 * 200), 200);
  // Never past the largest a packet and the record may carry: 0, so that
  // nothing is written that no one could read back.
  EXPECT_EQ(league_next_sequence(LEAGUE_SEQUENCE_MAX - 1, 6000),
            LEAGUE_SEQUENCE_MAX);
  EXPECT_EQ(league_next_sequence(LEAGUE_SEQUENCE_MAX, 6000), 0);
}

}  // namespace
