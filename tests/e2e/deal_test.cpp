// Where the deal's numbers come from, through the built door: by default
// no start time predicts the cards (two doors frozen at the same instant
// deal apart), DEAL CLASSIC and --deal classic deal from the start time
// as the model predicts, any deal is five cards of the game's deck ranked
// and paid as the rules say, and a broken secure source ends the door
// with the caller's minutes written back.
#include "e2e/deal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "e2e/door_run.h"
#include "poker/reference_eval.h"

namespace {

using e2e::DoorFiles;
using e2e::DoorRun;
using e2e::DOUBLE_QUESTION;
using e2e::HOLD_PROMPT;
using e2e::MENU_PROMPT;
using e2e::SESSION_PROMPT;
using e2e::strip;

const int64_t BASE = e2e::utc_time(2026, 5, 4, 21, 30, 0);

// Starts a door and goes to a session of the game type.
bool to_session(DoorRun& run, const DoorFiles& files,
                const std::vector<std::string>& args, uint16_t game) {
  run.write_files(files);
  std::vector<std::string> argv = {"HOLDDRAW.CFG"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run.start(argv) && run.wait_output(MENU_PROMPT, 0) &&
         run.send_wait(std::string(1, static_cast<char>('1' + game)),
                       MENU_PROMPT) &&
         run.send_wait("p", SESSION_PROMPT);
}

// The five cards of the first hand a door deals, as shown.
std::string first_deal(const DoorFiles& files,
                       const std::vector<std::string>& args) {
  DoorRun run(BASE);
  if (!to_session(run, files, args, GAME_DRAW_POKER) ||
      !run.send_wait("p", HOLD_PROMPT))
    return "no deal: " + run.stderr_text();
  return e2e::screen_hand(run.screen());
}

TEST(Deal, SameStartTimeDealsApartByDefaultAndAlikeUnderClassic) {
  DoorFiles secure;
  secure.classic_deal = false;
  DoorFiles classic;
  const std::string a = first_deal(secure, {});
  const std::string b = first_deal(secure, {});
  ASSERT_EQ(a.size(), 19u) << a;
  ASSERT_EQ(b.size(), 19u) << b;
  EXPECT_NE(a, b) << "two doors started at one instant dealt alike";

  e2e::DeckModel model(static_cast<uint16_t>(BASE & 0xFFFF), GAME_DRAW_POKER);
  const std::string predicted = e2e::hand_text(model.play(0).dealt);
  EXPECT_EQ(first_deal(classic, {}), predicted);
  EXPECT_EQ(first_deal(classic, {}), predicted);
  EXPECT_EQ(first_deal(secure, {"--deal", "classic"}), predicted);
  // The command line wins over the configuration the other way too.
  const std::string c = first_deal(classic, {"--deal=secure"});
  ASSERT_EQ(c.size(), 19u) << c;
  EXPECT_NE(c, predicted);
}

int minutes_shown(const e2e::Screen& s) {
  return std::atoi(strip(s.span(3, 38, 46)).c_str());
}

// Reads the five cards on the play screen; fails the test on anything
// that is not a card of the game's deck.
Hand shown_hand(const e2e::Screen& s, uint16_t game) {
  Hand h = {};
  for (int p = 1; p <= 5; p++) {
    Card c = {};
    std::string text = e2e::card_on_screen(s, card_column(p));
    EXPECT_TRUE(e2e::parse_card(text, game, &c))
        << "position " << p << " shows \"" << text << "\"\n"
        << s.dump();
    h.values[p] = c.value;
    h.suits[p] = c.suit;
  }
  return h;
}

std::set<int> cards_of(const Hand& h) {
  std::set<int> cards;
  for (int p = 1; p <= 5; p++) cards.insert(h.values[p] * 16 + h.suits[p]);
  return cards;
}

// Holds every card whose value the hand has twice or more, and wild cards:
// often enough a paying hand, whatever the deal.
unsigned pairs_held(const Hand& h, uint16_t game) {
  unsigned held = 0;
  for (int p = 1; p <= 5; p++) {
    int same = 0;
    for (int q = 1; q <= 5; q++) same += h.values[q] == h.values[p];
    bool wild = h.values[p] == VALUE_JOKER ||
                (game == GAME_DEUCES_WILD && h.values[p] == VALUE_WILD_DEUCE);
    if (same > 1 || wild) held |= 1u << (p - 1);
  }
  return held;
}

TEST(Deal, AnySecureDealIsFiveCardsOfTheDeckRankedAndPaidByTheRules) {
  const int wager = 2;
  for (uint16_t game = 0; game < GAME_TYPES; game++) {
    SCOPED_TRACE(game_type_names[game]);
    DoorRun run(BASE);
    DoorFiles files;
    files.classic_deal = false;
    files.min_bet = wager;
    ASSERT_TRUE(to_session(run, files, {}, game)) << run.stderr_text();
    int minutes = 60;
    for (int round = 0; round < 4; round++) {
      ASSERT_TRUE(run.send_wait("p", HOLD_PROMPT)) << run.screen().dump();
      const Hand dealt = shown_hand(run.screen(), game);
      const std::set<int> dealt_cards = cards_of(dealt);
      EXPECT_EQ(dealt_cards.size(), 5u) << run.screen().dump();
      EXPECT_EQ(strip(run.screen().trimmed(17)),
                hand_names[reference::evaluate(&dealt, game)]);
      EXPECT_EQ(minutes_shown(run.screen()), minutes - wager);

      const unsigned held = round == 0 ? 0 : pairs_held(dealt, game);
      for (char k : e2e::hold_keys(held))
        ASSERT_TRUE(run.send_wait(std::string(1, k), HOLD_PROMPT));
      // The result row holds the rank; the Double Up question or the
      // session prompt follows the payout.
      const size_t mark = run.mark();
      run.send("d");
      ASSERT_TRUE(run.wait_until([&] {
        const std::string& out = run.output();
        return out.find(SESSION_PROMPT, mark) != std::string::npos ||
               out.find(DOUBLE_QUESTION, mark) != std::string::npos;
      })) << run.screen().dump();
      const Hand final = shown_hand(run.screen(), game);
      const std::set<int> final_cards = cards_of(final);
      EXPECT_EQ(final_cards.size(), 5u) << run.screen().dump();
      for (int p = 1; p <= 5; p++) {
        const int card = final.values[p] * 16 + final.suits[p];
        const bool kept = held & (1u << (p - 1));
        EXPECT_EQ(dealt_cards.count(card), kept ? 1u : 0u)
            << "position " << p << " after holding " << held;
        if (kept) {
          EXPECT_EQ(final.values[p], dealt.values[p]);
        }
      }
      const HandRank rank = reference::evaluate(&final, game);
      EXPECT_EQ(strip(run.screen().trimmed(17)), hand_names[rank]);
      const int win = e2e::pays(game, rank) * wager;
      EXPECT_EQ(strip(run.screen().trimmed(19)),
                "Player's Winnings, " + std::to_string(win));
      if (run.output().find(DOUBLE_QUESTION, mark) != std::string::npos) {
        EXPECT_EQ(game, GAME_DOUBLE_UP);
        EXPECT_GT(win, 0);
        ASSERT_TRUE(run.send_wait("n", SESSION_PROMPT));
      }
      minutes += win - wager;
      EXPECT_EQ(minutes_shown(run.screen()), minutes);
    }
    ASSERT_TRUE(run.send_wait("q", "Press A"));
    ASSERT_TRUE(run.send_wait("x", MENU_PROMPT));
    const size_t quit_mark = run.mark();
    run.send("qy");
    // A caller who leaves by choice loses the minutes beyond the next
    // event (event_in minutes away on the frozen clock), and the door
    // waits for a key after saying so: four hands with big wins (five of
    // a kind, a royal flush) can pass it.
    if (minutes >= files.event_in) {
      const int cut = minutes - files.event_in;
      ASSERT_TRUE(
          run.wait_output(std::to_string(cut) +
                              " minutes lost due to BBS event.  Press Any Key.",
                          quit_mark))
          << run.screen().dump();
      minutes -= cut;
      run.send("x");
    }
    EXPECT_EQ(run.wait_exit(), 1) << run.screen().dump();
    std::string rec = run.read_file("EXITINFO.BBS");
    ASSERT_EQ(rec.size(), static_cast<size_t>(e2e::EXIT_V1_SIZE));
    EXPECT_EQ(static_cast<uint8_t>(rec[e2e::EXIT_V1_LEFT]) |
                  (static_cast<uint8_t>(rec[e2e::EXIT_V1_LEFT + 1]) << 8),
              minutes);
  }
}

TEST(Deal, BrokenSecureSourceWritesTheMinutesBackAndEndsFatally) {
  DoorRun run(BASE);
  run.preload(HOLDDRAW_GETRANDOM_FAILS);
  DoorFiles files;
  files.classic_deal = false;
  files.min_bet = 3;
  files.minutes = 45;
  ASSERT_TRUE(to_session(run, files, {"--moduser-file", "MODUSER.DAT"},
                         GAME_DRAW_POKER))
      << run.stderr_text();
  run.send("p");
  EXPECT_EQ(run.wait_exit(), 5) << run.screen().dump();
  EXPECT_EQ(run.output().find(HOLD_PROMPT), std::string::npos)
      << "cards were dealt without the secure source";
  const std::string log = run.read_file("HOLDDRAW.LOG");
  EXPECT_NE(log.find("Secure random source failed: "), std::string::npos)
      << log;
  // The hand was never dealt: its wager is not taken.  The record was
  // written back (its stamp set), and so was the MODUSER file.
  std::string rec = run.read_file("EXITINFO.BBS");
  ASSERT_EQ(rec.size(), static_cast<size_t>(e2e::EXIT_V1_SIZE));
  EXPECT_EQ(static_cast<uint8_t>(rec[e2e::EXIT_V1_LEFT]) |
                (static_cast<uint8_t>(rec[e2e::EXIT_V1_LEFT + 1]) << 8),
            45);
  EXPECT_EQ(rec[e2e::EXIT_V1_STAMP], 5) << "the record was not written back";
  EXPECT_EQ(run.read_file("MODUSER.DAT"), "0\n\n\n\n\n\n\n\n0\n");

  // Under DEAL CLASSIC the secure source is never asked.
  DoorRun classic(BASE);
  classic.preload(HOLDDRAW_GETRANDOM_FAILS);
  ASSERT_TRUE(to_session(classic, DoorFiles{}, {}, GAME_DRAW_POKER));
  EXPECT_TRUE(classic.send_wait("p", HOLD_PROMPT)) << classic.stderr_text();
}

}  // namespace
