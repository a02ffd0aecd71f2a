// Whole hands through the built door, checked against the deck: the start
// time is frozen, so the test replays the door's generator and shuffle and
// knows every dealt and drawn card, the category shown, the winnings and
// the minutes moved.  Also the five-minute refusal, holding, CR as draw, a
// royal flush entered in HOLDDRAW.DAT and the three Double Up outcomes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "e2e/deal.h"
#include "e2e/door_run.h"
#include "records/records.h"

namespace {

using e2e::DeckModel;
using e2e::DoorFiles;
using e2e::DoorRun;
using e2e::DOUBLE_QUESTION;
using e2e::HOLD_PROMPT;
using e2e::MENU_PROMPT;
using e2e::PlayedHand;
using e2e::SESSION_PROMPT;
using e2e::strip;

const int64_t BASE = e2e::utc_time(2026, 3, 10, 12, 0, 0);

int minutes_shown(const e2e::Screen& s) {
  return std::atoi(strip(s.span(3, 38, 46)).c_str());
}
std::string result_shown(const e2e::Screen& s) {
  return strip(s.trimmed(17));
}
std::string winnings_shown(const e2e::Screen& s) {
  return strip(s.trimmed(19));
}

// The first seed from `from` on for which pick() finds a hold pattern
// (it returns the pattern, or -1).
struct SeedChoice {
  uint16_t seed;
  unsigned held;
};
SeedChoice find_seed(uint16_t game,
                     const std::function<int(const DeckModel&)>& pick,
                     int from = 0) {
  for (int seed = from; seed < 65536; seed++) {
    DeckModel m(static_cast<uint16_t>(seed), game);
    m.play(0);
    int held = pick(m);
    if (held >= 0)
      return {static_cast<uint16_t>(seed), static_cast<unsigned>(held)};
  }
  ADD_FAILURE() << "no seed found for game " << game;
  return {0, 0};
}

// A door in a session of the game type, at the session prompt.
struct SessionDoor {
  DoorRun run;
  bool ready = false;
  SessionDoor(int64_t start, uint16_t game, const DoorFiles& files,
              bool fake = false)
      : run(start) {
    run.write_files(files);
    ready = run.start({"HOLDDRAW.CFG"}) && run.wait_output(MENU_PROMPT, 0);
    if (ready && fake)
      ready = run.send_wait("f", "[yes/No]") && run.send_wait("y", MENU_PROMPT);
    if (ready)
      ready = run.send_wait(std::string(1, static_cast<char>('1' + game)),
                            MENU_PROMPT);
    if (ready) ready = run.send_wait("p", SESSION_PROMPT);
  }
  const e2e::Screen& screen() const { return run.screen(); }

  // Plays one hand with the hold pattern and checks the deal; ends with
  // the draw sent and `after` on screen.
  void deal_and_draw(const PlayedHand& h, unsigned held, const char* after,
                     const std::string& draw_key = "d") {
    ASSERT_TRUE(run.send_wait("p", HOLD_PROMPT)) << screen().dump();
    EXPECT_EQ(e2e::screen_hand(screen()), e2e::hand_text(h.dealt));
    EXPECT_EQ(result_shown(screen()), hand_names[h.dealt_rank]);
    for (char k : e2e::hold_keys(held))
      ASSERT_TRUE(run.send_wait(std::string(1, k), HOLD_PROMPT));
    ASSERT_TRUE(run.send_wait(draw_key, after)) << screen().dump();
    EXPECT_EQ(e2e::screen_hand(screen()), e2e::hand_text(h.final));
    EXPECT_EQ(result_shown(screen()), hand_names[h.final_rank]);
  }
};

TEST(Hand, TwoHandsOfEveryGameStyleAsTheDeckDealsThem) {
  for (uint16_t game = 0; game < 4; game++) {
    SCOPED_TRACE(game_type_names[game]);
    // A seed whose first deal can be held into a paying hand.
    SeedChoice c = find_seed(
        game,
        [game](const DeckModel& m) {
          for (unsigned held = 1; held < 31; held++)
            if (e2e::pays(game, m.replay(held).final_rank) > 0)
              return static_cast<int>(held);
          return -1;
        },
        1000 * game);
    DoorFiles files;
    files.min_bet = 3;
    SessionDoor door(e2e::time_for_seed(BASE, c.seed), game, files);
    ASSERT_TRUE(door.ready) << door.run.stderr_text();
    const int wager = 3;
    int minutes = 60;
    long profit = 0;
    EXPECT_EQ(minutes_shown(door.screen()), minutes);

    DeckModel model(c.seed, game);
    for (int round = 0; round < 2; round++) {
      unsigned held = round == 0 ? c.held : 0;
      PlayedHand h = model.play(held);
      int win = e2e::pays(game, h.final_rank) * wager;
      bool asked = game == GAME_DOUBLE_UP && win > 0;
      door.deal_and_draw(h, held, asked ? DOUBLE_QUESTION : SESSION_PROMPT);
      if (asked) {
        ASSERT_TRUE(door.run.send_wait("n", SESSION_PROMPT));
      }
      if (round == 0) {
        EXPECT_GT(win, 0);
      }
      EXPECT_EQ(winnings_shown(door.screen()),
                "Player's Winnings, " + std::to_string(win));
      minutes += win - wager;
      profit += win - wager;
      EXPECT_EQ(minutes_shown(door.screen()), minutes);
    }
    // The session's end: its message, then the record in the data file.
    ASSERT_TRUE(door.run.send_wait("q", "Press A"));
    std::string message =
        profit > 0 ? "During this session you made a profit of " +
                         std::to_string(profit) + " minutes. Press A Key."
        : profit < 0 ? "During this session you made a loss of " +
                           std::to_string(-profit) + " minutes. Press A Key."
                     : "During this session you broke even. Press Any Key.";
    EXPECT_EQ(strip(door.screen().trimmed(22)), message);
    ASSERT_TRUE(door.run.send_wait("x", MENU_PROMPT));
    // Saved by a helper while the caller goes on: on disk by the door's end.
    door.run.send("qy");
    EXPECT_EQ(door.run.wait_exit(), 1);
    GameData data = e2e::read_game_data(door.run);
    EXPECT_EQ(static_cast<long>(data.month_profit), profit);
    EXPECT_STREQ(profit >= 0 ? data.top_name[0] : data.worst_name[0],
                 "Test Caller");
    EXPECT_NE(door.run.read_file("HOLDDRAW.ASC").find("Test Caller"),
              std::string::npos);
    std::string rec = door.run.read_file("EXITINFO.BBS");
    EXPECT_EQ(static_cast<uint8_t>(rec[e2e::EXIT_V1_LEFT]) |
                  (static_cast<uint8_t>(rec[e2e::EXIT_V1_LEFT + 1]) << 8),
              minutes);
  }
}

TEST(Hand, FiveMinutesMustRemainAfterTheWager) {
  struct Case {
    int minutes;
    int wager;
    bool fake;
    bool played;
  } cases[] = {
      {5, 1, false, false},  {6, 1, false, true}, {14, 10, false, false},
      {15, 10, false, true}, {3, 1, true, true},  // fake play risks no time: no
                                                  // guard
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.minutes) + " minutes, wager " +
                 std::to_string(k.wager));
    DoorFiles files;
    files.minutes = k.minutes;
    files.min_bet = k.wager;
    files.max_bet = k.wager;
    DoorRun run(BASE);
    run.write_files(files);
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
    // Under five minutes the menu warns first.
    ASSERT_TRUE(run.wait_until([&] {
      return run.output().find(MENU_PROMPT) != std::string::npos ||
             run.output().find("Minutes Remaining.  Press Any Key.") !=
                 std::string::npos;
    }));
    if (run.output().find("Minutes Remaining.  Press Any Key.") !=
        std::string::npos) {
      ASSERT_TRUE(run.send_wait("x", MENU_PROMPT));
    }
    if (k.fake) {
      ASSERT_TRUE(run.send_wait("f", "[yes/No]") &&
                  run.send_wait("y", MENU_PROMPT));
    }
    std::string before = run.read_file("HOLDDRAW.DAT");
    ASSERT_TRUE(run.send_wait("p", SESSION_PROMPT));
    if (k.played) {
      ASSERT_TRUE(run.send_wait("p", HOLD_PROMPT));
      EXPECT_EQ(minutes_shown(run.screen()),
                k.fake ? k.minutes : k.minutes - k.wager);
      ASSERT_TRUE(run.send_wait("d", SESSION_PROMPT));
    } else {
      std::string refusal =
          "You must have five minutes remaining after your bet.  Press Any "
          "Key.";
      ASSERT_TRUE(run.send_wait("p", refusal));
      EXPECT_EQ(run.screen().find(22, refusal),
                1 + (80 - static_cast<int>(refusal.size())) / 2);
      EXPECT_EQ(run.screen().fg(7, 22), 1);
      EXPECT_EQ(minutes_shown(run.screen()), k.minutes);
      ASSERT_TRUE(run.send_wait("x", SESSION_PROMPT));
      // No hand was counted: Q ends the session without a word or a record.
      size_t mark = run.mark();
      ASSERT_TRUE(run.send_wait("q", MENU_PROMPT));
      EXPECT_EQ(run.output().find("Press A", mark), std::string::npos);
      EXPECT_EQ(run.read_file("HOLDDRAW.DAT"), before);
      EXPECT_FALSE(run.exists("HOLDDRAW.ASC"));
    }
  }
}

TEST(Hand, HoldingAllFiveAndCarriageReturnDrawNothing) {
  SeedChoice c{4242, 31};
  SessionDoor door(e2e::time_for_seed(BASE, c.seed), GAME_DRAW_POKER,
                   DoorFiles{});
  ASSERT_TRUE(door.ready);
  DeckModel model(c.seed, GAME_DRAW_POKER);
  PlayedHand h = model.play(31);
  ASSERT_TRUE(door.run.send_wait("p", HOLD_PROMPT));
  // A digit twice releases the card again.
  ASSERT_TRUE(door.run.send_wait("3", HOLD_PROMPT));
  EXPECT_EQ(door.screen().span(13, 37, 43), "HOLDING");
  EXPECT_EQ(door.screen().fg(37, 13), 3);
  ASSERT_TRUE(door.run.send_wait("3", HOLD_PROMPT));
  EXPECT_EQ(door.screen().span(13, 1, 80), "");
  // Keys outside the hold keys do nothing at all.
  // Holding card 1 and letting it go answers the same after them.
  EXPECT_TRUE(
      door.run.sends_nothing("6x0q", {{"1", HOLD_PROMPT}, {"1", HOLD_PROMPT}}));
  for (char k : std::string("12345"))
    ASSERT_TRUE(door.run.send_wait(std::string(1, k), HOLD_PROMPT));
  for (int p = 1; p <= 5; p++)
    EXPECT_EQ(door.screen().span(13, 13 * p - 2, 13 * p + 4), "HOLDING");
  size_t mark = door.run.mark();
  ASSERT_TRUE(door.run.send_wait("\r", SESSION_PROMPT));
  EXPECT_EQ(e2e::screen_hand(door.screen()), e2e::hand_text(h.dealt));
  EXPECT_EQ(result_shown(door.screen()), hand_names[h.dealt_rank]);
  // No card was erased or redrawn: no card frame was sent after the draw.
  EXPECT_EQ(door.run.output().find("╔", mark), std::string::npos);
  // The next hand is dealt from the next shuffle of the same deck.
  PlayedHand next = model.play(0);
  door.deal_and_draw(next, 0, SESSION_PROMPT, "\r");
}

TEST(Hand, RoyalFlushIsEnteredInTheDataFile) {
  struct Case {
    uint16_t game;
    bool fake;
    int multiplier;
    bool joker;  // the royal flush needs the joker
  } cases[] = {
      {GAME_DRAW_POKER, false, 250, false},
      {GAME_DRAW_POKER, true, 250, false},
      {GAME_WILD_POKER, false, 500, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(game_type_names[k.game]) +
                 (k.fake ? " fake" : ""));
    SeedChoice c = find_seed(k.game, [&k](const DeckModel& m) {
      for (unsigned held = 0; held < 32; held++) {
        PlayedHand h = m.replay(held);
        bool joker = false;
        for (int p = 1; p <= 5; p++)
          joker = joker || h.final.values[p] == VALUE_JOKER;
        if (h.final_rank == HAND_ROYAL_FLUSH && joker == k.joker)
          return static_cast<int>(held);
      }
      return -1;
    });
    int64_t start = e2e::time_for_seed(BASE, c.seed);
    DoorFiles files;
    files.min_bet = 2;
    SessionDoor door(start, k.game, files, k.fake);
    ASSERT_TRUE(door.ready);
    DeckModel model(c.seed, k.game);
    PlayedHand h = model.play(c.held);
    door.deal_and_draw(h, c.held, SESSION_PROMPT);
    EXPECT_EQ(result_shown(door.screen()), "Royal Flush");
    int win = k.multiplier * 2;
    EXPECT_EQ(winnings_shown(door.screen()),
              "Player's Winnings, " + std::to_string(win));
    EXPECT_EQ(minutes_shown(door.screen()), k.fake ? 60 : 60 - 2 + win);

    // Entered before the session ends, by a helper while the caller plays
    // on (the hand never waits for the lock or the disk).
    ASSERT_TRUE(door.run.wait_until([&] {
      return door.run.read_file("HOLDDRAW.DAT").size() == sizeof(GameData);
    })) << "the royal flush never reached the data file";
    GameData data = e2e::read_game_data(door.run);
    EXPECT_STREQ(data.royal_name, k.fake ? "F-Test Caller" : "Test Caller");
    time_t t = static_cast<time_t>(start);
    struct tm when;
    gmtime_r(&t, &when);
    const char* suffix =
        when.tm_mday == 1 || when.tm_mday == 21 || when.tm_mday == 31 ? "st"
        : when.tm_mday == 2 || when.tm_mday == 22                     ? "nd"
        : when.tm_mday == 3 || when.tm_mday == 23                     ? "rd"
                                                                      : "th";
    char date[32];
    std::snprintf(date, sizeof date, "%2d:%2.2d, %d%s", when.tm_hour,
                  when.tm_min, when.tm_mday, suffix);
    EXPECT_STREQ(data.royal_date, date);
    EXPECT_EQ(static_cast<int>(data.royal_month), when.tm_mon);
    EXPECT_EQ(static_cast<int>(data.royal_year), when.tm_year);
    EXPECT_EQ(static_cast<int>(data.royal_game), static_cast<int>(k.game));
  }
}

TEST(Hand, DoubleUpOutcomes) {
  enum Outcome { LOWER, EQUAL, HIGHER };
  // An ace counts 14 here: the last two cases need one on either side.
  struct Case {
    Outcome outcome;
    const char* message;
    int color;
    int ace;  // 0 any cards, 1 the caller's card an ace, 2 the dealer's
  } cases[] = {
      {LOWER, "Dealers card beats yours.  You Lose.  Press Any Key", 1, 0},
      {EQUAL, "Cards are equal, Standoff.  Press Any Key", 3, 0},
      {HIGHER, "Your card is higher.  You Win Double.  Press Any Key", 2, 0},
      {HIGHER, "Your card is higher.  You Win Double.  Press Any Key", 2, 1},
      {LOWER, "Dealers card beats yours.  You Lose.  Press Any Key", 1, 2},
  };
  auto ace_high = [](uint8_t v) { return v == VALUE_ACE ? 14 : v; };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    int choice = 0;
    SeedChoice c = find_seed(GAME_DOUBLE_UP, [&](const DeckModel& m) {
      for (unsigned held = 1; held < 31; held++) {
        PlayedHand h = m.replay(held);
        if (e2e::pays(GAME_DOUBLE_UP, h.final_rank) == 0) continue;
        int dealer = ace_high(m.deck().values[h.next]);
        for (int pick = 2; pick <= 5; pick++) {
          int mine = ace_high(m.deck().values[h.next + pick - 1]);
          Outcome o = mine < dealer ? LOWER : mine == dealer ? EQUAL : HIGHER;
          bool aces = k.ace == 0   ? mine != 14 && dealer != 14
                      : k.ace == 1 ? mine == 14 && dealer != 14
                                   : dealer == 14 && mine != 14;
          if (o == k.outcome && aces) {
            choice = pick;
            return static_cast<int>(held);
          }
        }
      }
      return -1;
    });
    SessionDoor door(e2e::time_for_seed(BASE, c.seed), GAME_DOUBLE_UP,
                     DoorFiles{});
    ASSERT_TRUE(door.ready);
    DeckModel model(c.seed, GAME_DOUBLE_UP);
    PlayedHand h = model.play(c.held);
    int win = e2e::pays(GAME_DOUBLE_UP, h.final_rank);
    door.deal_and_draw(h, c.held, DOUBLE_QUESTION);
    const e2e::Screen& s = door.screen();
    size_t asked = door.run.mark();
    ASSERT_TRUE(door.run.send_wait(
        "Y", "Choose a card with a higher value, ACE's are high, (2-5)"));
    // The choice goes on row 22 by cursor first, then the red.
    const std::string after_y = door.run.output().substr(asked);
    const size_t choice_at = after_y.find("Choose a card");
    EXPECT_NE(after_y.rfind("\x1b[22;1H\x1b[31m", choice_at),
              std::string::npos);
    // The dealer's card face up, the caller's four face down.
    const Deck& deck = model.deck();
    EXPECT_EQ(e2e::card_on_screen(s, 9),
              e2e::card_name(deck.values[h.next], deck.suits[h.next]));
    for (int p = 2; p <= 5; p++)
      EXPECT_EQ(s.cell_text(13 * p - 4 + 2, 7),
                std::string(1, CARD_BACK_MARK[0]))
          << p;
    EXPECT_EQ(s.span(13, 1, 80), "");
    EXPECT_EQ(s.span(19, 1, 80), "");
    // 1 and D are no choice: the answer to the choice, and all that came
    // after them, starts by blanking the chosen card.
    door.run.send("1D");
    std::string got = door.run.answer(
        std::string(1, static_cast<char>('0' + choice)), "Press Any Key");
    EXPECT_EQ(
        got.substr(0, 21),
        "\x1b[1m\x1b[40m\x1b[6;" + std::to_string(13 * choice - 4) + "H     ");
    int at = h.next + choice - 1;
    EXPECT_EQ(e2e::card_on_screen(s, 13 * choice - 4),
              e2e::card_name(deck.values[at], deck.suits[at]));
    EXPECT_EQ(strip(s.trimmed(17)), k.message);
    EXPECT_EQ(s.fg(s.find(17, k.message), 17), k.color);
    int after = k.outcome == LOWER ? 0 : k.outcome == EQUAL ? win : 2 * win;
    ASSERT_TRUE(door.run.send_wait("x", SESSION_PROMPT));
    // The caller's hand is back, with its holds, and the win settled.
    EXPECT_EQ(e2e::screen_hand(s), e2e::hand_text(h.final));
    for (int p = 1; p <= 5; p++)
      EXPECT_EQ(s.span(13, 13 * p - 2, 13 * p + 4),
                (c.held & (1u << (p - 1))) ? "HOLDING" : "")
          << p;
    EXPECT_EQ(result_shown(s), hand_names[h.final_rank]);
    EXPECT_EQ(winnings_shown(s), "Player's Winnings, " + std::to_string(after));
    EXPECT_EQ(minutes_shown(s), 60 - 1 + after);
  }
}

}  // namespace
