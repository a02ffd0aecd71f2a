// The pictures in docs/: the play screen as a caller sees it (the built
// door played through a winning hand, its bytes rebuilt by libvterm as the
// end-to-end tests rebuild them, each cell drawn in the PC's colours) and
// the web pages written from sample records by the door's own writers.
// Writes DIR/play-screen.html, DIR/scores.html and DIR/league.html;
// docs/make-screenshots turns them into images with headless Chromium.
#include <bit>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "bbs/bbs.h"
#include "e2e/deal.h"
#include "e2e/door_run.h"
#include "league/league.h"
#include "platform/platform.h"
#include "records/records.h"

namespace {

// The sixteen colours of the PC's text screen.
const char* const PALETTE[16] = {"#000000", "#aa0000", "#00aa00", "#aa5500",
                                 "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
                                 "#555555", "#ff5555", "#55ff55", "#ffff55",
                                 "#5555ff", "#ff55ff", "#55ffff", "#ffffff"};

// A colour index of a cell (bold brightens the foreground), or -1.
int colour(const VTermColor& c, bool bold, bool fg) {
  // A default colour has no palette index, so it is settled first: text is grey 7, or white 15
  // when bold, on black 0. Each path returns 0 to 15, so the result can index PALETTE directly.
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
    return fg ? (bold ? 15 : 7) : 0;
  if (!VTERM_COLOR_IS_INDEXED(&c)) return fg ? 7 : 0;
  // The mask folds the 256-colour indexes onto the sixteen entries. Bold then lifts a dark
  // foreground by 8: index 3 (#aa5500) becomes 11 (#ffff55), while an index of 8 or more stays as
  // it is.
  int i = c.indexed.idx & 15;
  return fg && bold && i < 8 ? i + 8 : i;
}

// Works byte by byte, which is sound for UTF-8 because no byte of a multi-byte character equals
// one of these three. Quotes pass through unchanged, so the result suits element text but not
// attribute values.
void put_escaped(std::string& out, const std::string& text) {
  for (char ch : text) {
    if (ch == '&')
      out += "&amp;";
    else if (ch == '<')
      out += "&lt;";
    else if (ch == '>')
      out += "&gt;";
    else
      out += ch;
  }
}

// The caller's screen as a page of coloured cells, runs of one colour in
// one span.
std::string screen_html(const e2e::Screen& s, VTermScreen* vs) {
  std::string out =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>\n"
      "html{background:#000}body{margin:12px}\n"
      "pre{font-family:\"DejaVu Sans Mono\",monospace;font-size:18px;"
      "line-height:1.15;margin:0}\n</style></head><body><pre>";
  for (int r = 1; r <= 24; r++) {
    // No cell has colour -1, so the first cell of each row opens a span. The row closes its own
    // last span below, and no span crosses a line end.
    int fg = -1, bg = -1;
    for (int c = 1; c <= 80; c++) {
      VTermScreenCell cell;
      // Screen counts rows and columns from 1, libvterm from 0.
      VTermPos pos = {r - 1, c - 1};
      vterm_screen_get_cell(vs, pos, &cell);
      int f = colour(cell.fg, cell.attrs.bold, true);
      int b = colour(cell.bg, false, false);
      // libvterm reports reverse as an attribute and leaves the colours unswapped. Swapping after
      // colour() means that bold brightens what ends up as the background.
      if (cell.attrs.reverse) std::swap(f, b);
      if (f != fg || b != bg) {
        if (fg >= 0) out += "</span>";
        out += std::string("<span style=\"color:") + PALETTE[f] +
               ";background:" + PALETTE[b] + "\">";
        fg = f;
        bg = b;
      }
      // The text comes from s and the colours from vs, so both must have been fed the same bytes.
      put_escaped(out, s.cell_text(c, r));
    }
    out += "</span>\n";
  }
  out += "</pre></body></html>\n";
  return out;
}

// The first seed whose deal, held as the hold mask says, draws a full
// house or better: a winning screen to show.
uint16_t winning_seed(unsigned* held) {
  // Seed 0 is left out because 0 is the result when nothing is found; *held is then left
  // unchanged.
  for (int seed = 1; seed < 65536; seed++) {
    e2e::DeckModel m(static_cast<uint16_t>(seed), GAME_DRAW_POKER);
    e2e::PlayedHand first = m.play(0);
    // The dealt cards must already pay, at least a pair of jacks.
    if (first.dealt_rank < HAND_JACKS_OR_BETTER) continue;
    // Bit p-1 of the mask stands for card p. Mask 0 is skipped, so at least one card is held, and
    // the limit of three leaves at least two to draw: mask 7 (cards 1 to 3) is tried, mask 15 is
    // not.
    for (unsigned mask = 1; mask < 32; mask++) {
      if (std::popcount(mask) > 3) continue;
      if (m.replay(mask).final_rank >= HAND_FULL_HOUSE) {
        *held = mask;
        return static_cast<uint16_t>(seed);
      }
    }
  }
  return 0;
}

int play_screen(const std::string& dir) {
  unsigned held = 0;
  uint16_t seed = winning_seed(&held);
  // The door's deal follows from its start time, so the seed is turned into a clock time on that
  // evening for the real door to deal the hand found above.
  int64_t start =
      e2e::time_for_seed(e2e::utc_time(2026, 3, 10, 20, 15, 0), seed);
  e2e::DoorRun run(start);
  e2e::DoorFiles files;
  files.first = "Night";
  files.last = "Owl";
  files.max_bet = 5;
  run.write_files(files);
  // Each key waits for the screen it leads to before the next is sent: the menu, the session, the
  // wager question, the wager of 5 (which max_bet allows), then the deal. The first wait that
  // fails ends the chain.
  if (!run.start({"HOLDDRAW.CFG"}) || !run.wait_output(e2e::MENU_PROMPT, 0) ||
      !run.send_wait("p", e2e::SESSION_PROMPT) || !run.send_wait("c", "] ") ||
      !run.send_wait("5\r", e2e::SESSION_PROMPT) ||
      !run.send_wait("p", e2e::HOLD_PROMPT)) {
    std::fprintf(stderr, "the door did not reach its hand: %s\n",
                 run.stderr_text().c_str());
    return 1;
  }
  // Card p is held by typing its digit: a mask of 5 sends 1 and 3.
  for (int p = 1; p <= 5; p++)
    if (held & (1u << (p - 1)))
      if (!run.send_wait(std::to_string(p), "HOLDING")) return 1;
  if (!run.send_wait("d", e2e::SESSION_PROMPT)) return 1;
  // The caller's screen, rebuilt once more here with its cells' colours.
  VTerm* vt = vterm_new(24, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* vs = vterm_obtain_screen(vt);
  vterm_screen_reset(vs, 1);
  // The whole output is replayed from the start, since the screen is the sum of every escape
  // sequence sent so far.
  vterm_input_write(vt, run.output().data(), run.output().size());
  // Taken before the leaving keys below, which would change run.screen().
  std::string html = screen_html(run.screen(), vs);
  vterm_free(vt);
  // Leaves the session, answers its closing message, then quits the door and confirms. The picture
  // is already in html, so the exit status is not looked at.
  run.send("qxqy");
  run.wait_exit();
  FILE* f = std::fopen((dir + "/play-screen.html").c_str(), "wb");
  if (!f) return 1;
  std::fputs(html.c_str(), f);
  std::fclose(f);
  return 0;
}

// A nonzero best picks the best table, zero the worst. The row goes into the given slot of the
// global game_data without sorting, so callers pass the rows in rank order.
void entry(int best, int slot, const char* name, int32_t profit,
           const char* date, uint8_t game) {
  char* field = best ? game_data.top_name[slot] : game_data.worst_name[slot];
  std::snprintf(field, SCORE_NAME_SIZE, "%s", name);
  std::snprintf(best ? game_data.top_date[slot] : game_data.worst_date[slot],
                SCORE_DATE_SIZE, "%s", date);
  (best ? game_data.top_profit : game_data.worst_profit)[slot] = profit;
  (best ? game_data.top_game : game_data.worst_game)[slot] = game;
}

// A month of play on a BBS, written by the door's page writer.
int scores_page(const std::string& dir) {
  clock_use_fake(e2e::utc_time(2026, 3, 28, 21, 40, 0));
  init_identity_strings();
  settings_reset();
  std::snprintf(settings.html_score_path, sizeof settings.html_score_path,
                "%s/scores.html", dir.c_str());
  std::snprintf(settings.ascii_score_path, sizeof settings.ascii_score_path,
                "%s/HOLDDRAW.ASC", dir.c_str());
  std::snprintf(settings.ansi_score_path, sizeof settings.ansi_score_path,
                "%s/HOLDDRAW.ANS", dir.c_str());
  std::snprintf(settings.door_path, sizeof settings.door_path, "%s/",
                dir.c_str());
  std::snprintf(settings.bbs_name, sizeof settings.bbs_name, "Example BBS");
  game_data_reset();
  game_data.version = GAME_DATA_VERSION;
  // Months count from 0 in this record: 2 is March, in step with the stamp and the fake clock.
  game_data.table_month = 2;
  game_data.stamp_time =
      static_cast<int32_t>(e2e::utc_time(2026, 3, 1, 0, 5, 0));
  // Set by hand, not summed from the rows below, which come to 447 - 462 = -15. Negative means
  // that the callers lost overall.
  game_data.month_profit = -87;
  entry(1, 0, "Card Shark", 245, "21:12, 27th", GAME_DEUCES_WILD);
  entry(1, 1, "Night Owl", 130, "23:40, 14th", GAME_DOUBLE_UP);
  entry(1, 2, "Lucky Seven", 60, " 9:05,  2nd", GAME_DRAW_POKER);
  entry(1, 3, "Test Caller", 12, "18:30, 20th", GAME_WILD_POKER);
  entry(1, 4, "F-High Roller", 0, "12:00, 21st", GAME_DRAW_POKER);
  entry(0, 0, "High Roller", -310, " 1:15, 22nd", GAME_DOUBLE_UP);
  entry(0, 1, "Lone Gambler", -95, "17:45,  9th", GAME_WILD_POKER);
  entry(0, 2, "Guest", -40, "20:20, 11th", GAME_DRAW_POKER);
  entry(0, 3, "Test Caller", -12, "19:00, 19th", GAME_DEUCES_WILD);
  entry(0, 4, "Night Owl", -5, "22:10, 15th", GAME_DRAW_POKER);
  std::snprintf(game_data.best_ever_name, SCORE_NAME_SIZE, "Card Shark");
  game_data.best_ever_profit = 480;
  std::snprintf(game_data.best_ever_date, SCORE_DATE_SIZE, "22:51, 30th");
  game_data.best_ever_month = 10;
  // Years count from 1900, so month 10 of 125 is November 2025.
  game_data.best_ever_year = 125;
  game_data.best_ever_game = GAME_DEUCES_WILD;
  std::snprintf(game_data.worst_ever_name, SCORE_NAME_SIZE, "High Roller");
  game_data.worst_ever_profit = -410;
  std::snprintf(game_data.worst_ever_date, SCORE_DATE_SIZE, " 2:03,  1st");
  game_data.worst_ever_month = 0;
  game_data.worst_ever_year = 126;
  game_data.worst_ever_game = GAME_DOUBLE_UP;
  std::snprintf(game_data.royal_name, SCORE_NAME_SIZE, "Lucky Seven");
  std::snprintf(game_data.royal_date, SCORE_DATE_SIZE, "20:44, 16th");
  game_data.royal_month = 2;
  game_data.royal_year = 126;
  game_data.royal_game = GAME_WILD_POKER;
  return write_bulletins() == 0 ? 0 : 1;
}

LeagueEntry league_entry(int system, int32_t profit, const char* name,
                         const char* date, uint8_t game) {
  // Zeroed first, so that fields not set here hold 0.
  LeagueEntry e{};
  e.system = static_cast<uint16_t>(system);
  e.profit = profit;
  e.game = game;
  std::snprintf(e.name, sizeof e.name, "%s", name);
  std::snprintf(e.date, sizeof e.date, "%s", date);
  return e;
}

// A month of a league of three BBSes, written by the league's page writer
// (after scores_page, whose settings it keeps).
int league_page(const std::string& dir) {
  std::snprintf(settings.league_html_path, sizeof settings.league_html_path,
                "%s/league.html", dir.c_str());
  static LeagueDoc r;
  league_doc_clear(&r, LEAGUE_RECORD);
  std::snprintf(r.league, sizeof r.league, "EXAMPLE");
  std::snprintf(r.title, sizeof r.title, "Example League");
  r.system = 1;
  r.year = 2026;
  // Unlike game_data, the league record takes the full year and counts months from 1, so March is
  // 3 here.
  r.month = 3;
  // The counts start at 0 after the clear, and each append advances its own. Nothing here checks
  // the arrays' bounds, so more sample rows must still fit them.
  r.members[r.member_count++] = {1, 0, 143, "Example BBS"};
  r.members[r.member_count++] = {2, 0, -60, "Second Example BBS"};
  r.members[r.member_count++] = {3, 0, 25, "Third Example BBS"};
  const LeagueEntry best[] = {
      league_entry(2, 320, "Quiet Storm", "22:01, 25th", GAME_DOUBLE_UP),
      league_entry(1, 245, "Card Shark", "21:12, 27th", GAME_DEUCES_WILD),
      league_entry(3, 190, "Full House Fan", "19:30, 12th", GAME_WILD_POKER),
      league_entry(1, 130, "Night Owl", "23:40, 14th", GAME_DOUBLE_UP),
      league_entry(3, 75, "Night Owl", " 8:15,  3rd", GAME_DRAW_POKER),
      league_entry(1, 60, "Lucky Seven", " 9:05,  2nd", GAME_DRAW_POKER),
      league_entry(2, 44, "Deuce Hunter", "16:20, 18th", GAME_DEUCES_WILD),
      league_entry(1, 12, "Test Caller", "18:30, 20th", GAME_WILD_POKER),
  };
  const LeagueEntry worst[] = {
      league_entry(2, -410, "Big Spender", " 0:45, 26th", GAME_DOUBLE_UP),
      league_entry(1, -310, "High Roller", " 1:15, 22nd", GAME_DOUBLE_UP),
      league_entry(3, -120, "Guest", "20:05,  7th", GAME_DRAW_POKER),
      league_entry(1, -95, "Lone Gambler", "17:45,  9th", GAME_WILD_POKER),
      league_entry(2, -30, "Deuce Hunter", "15:10, 17th", GAME_DEUCES_WILD),
      league_entry(1, -12, "Test Caller", "19:00, 19th", GAME_DEUCES_WILD),
  };
  // Rows keep the order in which they are listed, so the arrays above must already run from the
  // best profit down and from the worst loss up.
  for (const LeagueEntry& e : best) r.best[r.best_count++] = e;
  for (const LeagueEntry& e : worst) r.worst[r.worst_count++] = e;
  r.has_winner = 1;
  r.winner =
      league_entry(3, 275, "Full House Fan", "20:44, 16th", GAME_WILD_POKER);
  r.winner_year = 2026;
  // February, the month before the one on the page.
  r.winner_month = 2;
  char why[2 * SHARED_PATH_MAX];
  if (league_write_bulletins(&r, why, sizeof why) == 0) return 0;
  std::fprintf(stderr, "the league page was not written: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  // Every page is tried even if an earlier one fails, and any failure makes the exit status 1. DIR
  // must already exist, as play_screen does not create it. league_page has to stay after
  // scores_page, which resets the settings.
  int bad = play_screen(argv[1]);
  bad |= scores_page(argv[1]);
  bad |= league_page(argv[1]);
  return bad;
}
