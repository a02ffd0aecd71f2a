// The odds analyzer's command line: which game styles to analyse, another
// pay table or the tables a door configuration plays by, the holds of one
// hand, a simulation with the door's shuffle and the number of threads.  The
// work is done by the rest of odds/; the entry in main.cpp only ends the
// process with the code returned here.
#include <cstdlib>
#include <cstring>

#include "bbs/bbs.h"
#include "door/door.h"
#include "odds/odds.h"
#include "platform/platform.h"

namespace {

// What parse_options gathers and the rest only reads, save that odds_main fills game_type from a
// pay-table file. The paytable and config pointers refer to argv's own strings, while hand is a
// copy, because its words may come from several arguments and are joined here.
struct OddsOptions {
  int game_type = -1;  // -1: all four
  const char* paytable = nullptr;
  const char* config = nullptr;
  char hand[128] = "";
  int hand_given = 0;
  uint64_t simulate = 0;
  long seed = 1;
  int threads = 1;
  int timing = 0;
};

// A whole decimal number from lo to hi, or -1.
long long parse_count(const char* text, long long lo, long long hi) {
  // A missing argument counts as malformed, so callers pass next unchecked, even when the option
  // was the last word.
  if (!text || !*text) return -1;
  long long v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return -1;
    v = v * 10 + (*p - '0');
    // Tested after every digit, not at the end, so v never goes beyond ten times hi plus 9 and a
    // long string of digits cannot overflow. With hi 65535, "70000" is refused at its fifth digit.
    if (v > hi) return -1;
  }
  // Callers take any negative result as a refusal, which works because every lo they pass is 0 or
  // more.
  return v < lo ? -1 : v;
}

// Returns the exit code for a bad command line, so that callers can report and leave in one
// statement. A null arg drops the colon and the word after it.
int bad_usage(FILE* err, const char* what, const char* arg) {
  std::fprintf(err, "holddraw-odds: %s%s%s\n", what, arg ? ": " : "",
               arg ? arg : "");
  std::fprintf(err, "Try holddraw-odds --help.\n");
  return 2;
}

// Returns -1 to go on, else the exit code.
int parse_options(int argc, char** argv, OddsOptions* o, FILE* out, FILE* err) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // Null after the last argument. An option that takes a value must test it, or leave that to
    // parse_count, and then step i past it.
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
      // Ends the parse at once: options after --help are not looked at, but a mistake before it
      // has already been reported.
      odds_usage(out);
      return 0;
    } else if (!std::strcmp(a, "--game")) {
      // The word is converted within the test, so game_type is set only when there is a next
      // argument. A negative value never gets past this point as a choice, which leaves -1 free to
      // mean that no game was named.
      if (!next || (o->game_type = pay_game_word(next)) < 0)
        return bad_usage(err, "--game needs draw, double, wild or deuces",
                         next);
      ++i;
    } else if (!std::strcmp(a, "--paytable")) {
      if (!next) return bad_usage(err, "--paytable needs a file", nullptr);
      o->paytable = next;
      ++i;
    } else if (!std::strcmp(a, "--config")) {
      if (!next) return bad_usage(err, "--config needs a file", nullptr);
      o->config = next;
      ++i;
    } else if (!std::strcmp(a, "--hand")) {
      // The cards may be one argument or several.
      o->hand_given = 1;
      int words = 0;
      // Stops at the next option or after five words. A quoted "AH KH QH JH 9C" counts as one
      // word; a sixth separate word is left to the outer loop, which refuses it as an unknown
      // option.
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0 &&
             words < 5) {
        size_t used = std::strlen(o->hand);
        // The 2 is for the joining space and the terminating zero, so the two strcat calls below
        // stay within the buffer. Five cards of two letters need 15 bytes with their spaces and
        // the zero.
        if (used + std::strlen(argv[i + 1]) + 2 > sizeof o->hand)
          return bad_usage(err, "--hand: too long", nullptr);
        if (used) std::strcat(o->hand, " ");
        std::strcat(o->hand, argv[++i]);
        ++words;
      }
      if (!words) return bad_usage(err, "--hand needs five cards", nullptr);
    } else if (!std::strcmp(a, "--simulate")) {
      long long n = parse_count(next, 1, 1000000000000LL);
      if (n < 0)
        return bad_usage(err, "--simulate needs a number of hands", next);
      o->simulate = static_cast<uint64_t>(n);
      ++i;
    } else if (!std::strcmp(a, "--seed")) {
      // The upper bound matters later: analyse_game narrows the seed to 16 bits, and a larger one
      // would silently turn into another seed.
      long long n = parse_count(next, 0, 65535);
      if (n < 0) return bad_usage(err, "--seed needs 0 to 65535", next);
      o->seed = static_cast<long>(n);
      ++i;
    } else if (!std::strcmp(a, "--threads")) {
      long long n = parse_count(next, 1, 256);
      if (n < 0) return bad_usage(err, "--threads needs 1 to 256", next);
      o->threads = static_cast<int>(n);
      ++i;
    } else if (!std::strcmp(a, "--timing")) {
      o->timing = 1;
    } else {
      return bad_usage(err, "unknown option", a);
    }
  }
  return -1;
}

// One game style's analysis, kept for the next game style: one with the
// same deck and ranking (Double Up after Draw Poker) takes over its tables,
// and with the same pays its result too; any other starts from its deal
// classes.
struct GameAnalysis {
  // Nonzero once a game style has been analysed; until then the other fields hold nothing that may
  // be reused.
  int done = 0;
  OddsTables tables;
  std::vector<DealClass> classes;
  int32_t pays[HAND_RANKS] = {};
  OddsResult result;
  // The best hold of classes[i] at index i. Filled only under --simulate, and valid only together
  // with the classes and pays it was worked out from.
  std::vector<uint8_t> best;
};

// Analyses one game style and prints it.  Returns 0 or 1.
int analyse_game(FILE* out, FILE* err, const OddsOptions& o, uint16_t game_type,
                 const int32_t pays[HAND_RANKS], const char* table_name,
                 GameAnalysis* a) {
  int64_t started = clock_monotonic_ms();
  OddsRankKeys keys;
  // The keys are built for every game style, even when the tables end up being kept, since
  // comparing them is what shows whether the ranking is the same.
  if (odds_build_rank_keys(&keys, game_type, o.threads)) {
    std::fprintf(err, "holddraw-odds: the %s hands could not be ranked\n",
                 game_type_names[game_type]);
    return 1;
  }
  int same_tables = a->done && odds_same_ranking(&a->tables.keys, &keys);
  if (!same_tables) {
    odds_build_tables_from(&a->tables, keys, o.threads);
    // The old classes are left in place on purpose: odds_deal_classes extends or trims them. Going
    // from 52 cards to 53 adds only the classes topped by the joker, 150891 - 134459 = 16432 of
    // them; going back cuts them off again.
    odds_classes_for(&a->tables, &a->classes, o.threads);
  }
  // Kept tables still carry the previous style's number, so both copies are set to the current one
  // whether or not the tables were rebuilt.
  a->tables.game_type = game_type;
  a->tables.keys.game_type = game_type;
  // Starts from same_tables because equal pays alone are not enough: after a rebuild the old
  // result belongs to another ranking or deck. One differing category also forces a new analysis.
  int same_pays = same_tables;
  for (int c = 0; same_pays && c < HAND_RANKS; ++c)
    same_pays = a->pays[c] == pays[c];
  if (!same_pays) {
    // The best holds are asked for only when a simulation will need them. The options stay the
    // same through a run, so a result taken over from the previous style has its best holds too.
    if (odds_analyze(&a->tables, a->classes, pays, o.threads, &a->result,
                     o.simulate ? &a->best : nullptr)) {
      std::fprintf(err, "holddraw-odds: a pay is not from 0 to 32767\n");
      return 1;
    }
    // Copied only after success, so that pays always describes the result stored beside it.
    for (int c = 0; c < HAND_RANKS; ++c) a->pays[c] = pays[c];
  }
  a->done = 1;
  // Taken before any printing or simulation, so the time reported per game style covers ranking,
  // tables and analysis alone.
  int64_t analysed = clock_monotonic_ms();
  odds_print_result(out, game_type, table_name, pays, &a->result);
  if (game_type == GAME_DOUBLE_UP) odds_print_double_up(out, &a->result);
  if (o.simulate) {
    SimulationResult sim;
    // The classes and best holds must be the pair from the same analysis, as they are matched by
    // index. The cast loses nothing, because the seed was limited to 65535 when parsed.
    if (odds_simulate(&a->tables, a->classes, a->best, pays, o.simulate,
                      static_cast<uint16_t>(o.seed), &sim, nullptr)) {
      std::fprintf(err, "holddraw-odds: a dealt hand matched no deal class\n");
      return 1;
    }
    odds_print_simulation(out, &a->result, pays, &sim,
                          game_type == GAME_DOUBLE_UP);
  }
  std::fprintf(out, "\n");
  if (o.timing)
    std::fprintf(err, "holddraw-odds: %s analysed in %lld ms (%d threads)\n",
                 game_type_names[game_type],
                 static_cast<long long>(analysed - started), o.threads);
  return 0;
}

// Where the configuration's refusals go: the door's configuration code
// ends through log_error, which here is a message and exit code 1, with
// no log written.
FILE* config_errors = nullptr;
void fail_config(const char* message) {
  // The hook receives only a message, so the stream comes from config_errors and the file name
  // from settings; read_config_tables sets both before it starts reading.
  std::fprintf(config_errors ? config_errors : stderr,
               "holddraw-odds: %s: %s\n", settings.config_path, message);
  std::fflush(stdout);
  platform_exit(1);
}

// Reads the configuration's bet bounds and pay tables into house_pays and
// prints which table each game style plays by.  Returns 0, or 2 for a
// name too long; a refused file ends the program.
int read_config_tables(FILE* out, FILE* err, const char* config) {
  // Checked with >= to leave room for the terminating zero, so the copy below cannot cut the name
  // short and open a different file.
  if (std::strlen(config) >= sizeof settings.config_path)
    return bad_usage(err, "--config: the file name is too long", nullptr);
  config_errors = err;
  // Installed before the configuration is read and removed right after, so only refusals from that
  // step end the program through fail_config.
  log_error_set_hook(fail_config);
  settings_reset();
  std::snprintf(settings.config_path, sizeof settings.config_path, "%s",
                config);
  read_pay_configuration();
  log_error_set_hook(nullptr);
  std::fprintf(out, "The pay tables of configuration %s:\n", config);
  for (int g = 0; g < GAME_TYPES; ++g) {
    // An empty path means that no key named a file for this game style.
    if (settings.pay_table_path[g][0])
      std::fprintf(out, "  %-12s %s (%s)\n", game_type_names[g],
                   settings.pay_table_path[g], pay_table_key(g));
    else
      std::fprintf(out, "  %-12s the door's built-in table (no %s)\n",
                   game_type_names[g], pay_table_key(g));
  }
  std::fprintf(out, "\n");
  return 0;
}

// The name an analysis gives the table of game g under --config.
void config_table_name(int g, char* out, size_t len) {
  if (settings.pay_table_path[g][0])
    std::snprintf(out, len, "pay table %s (%s)", settings.pay_table_path[g],
                  pay_table_key(g));
  else
    std::snprintf(out, len, "the door's pay table");
}

}  // namespace

// The text is passed as the format string itself, so a percent sign added to it must be doubled.
// The ranges and defaults it quotes are set in parse_options and OddsOptions and have to be
// changed in both places.
void odds_usage(FILE* to) {
  std::fprintf(
      to,
      "Usage: holddraw-odds [options]\n"
      "The exact return of the door's game styles when every deal is played\n"
      "with the hold that gives the highest expected win, worked out on the\n"
      "door's own hand evaluation and pay tables.\n"
      "\n"
      "  --game G        only game style G: draw, double, wild or deuces\n"
      "                  (or 0 to 3); all four when not given\n"
      "  --paytable FILE analyse the pay table in FILE instead of the door's\n"
      "  --config CONFIG analyse the tables the door plays by under the\n"
      "                  configuration file CONFIG: each PAY_TABLE_ key's\n"
      "                  file, checked as the door checks it, or the built-in\n"
      "                  table where no key is set\n"
      "  --hand CARDS    the expected win of each of the 32 holds of five\n"
      "                  cards, best first (the game from --game, Draw Poker\n"
      "                  when not given); e.g. --hand AH KH QH JH 9C\n"
      "  --simulate N    also play N hands with the door's shuffle, deal\n"
      "                  order and the best holds, and show the observed\n"
      "                  return beside the exact one; the numbers come from\n"
      "                  the door's seeded generator (its DEAL CLASSIC), not\n"
      "                  the secure source, so a seed repeats its figures\n"
      "  --seed S        the generator's seed for --simulate (0 to 65535,\n"
      "                  default 1)\n"
      "  --threads N     work on N threads (default 1)\n"
      "  --timing        report the time each game style took on stderr\n"
      "  --help          this text\n"
      "\n"
      "Cards: a value (A K Q J T or 10, 9 to 2) and a suit (H D S C), e.g.\n"
      "TS or 10S; JK is the joker of Wild Poker.\n"
      "\n"
      "Pay-table file: plain text, one category and its multiplier of the\n"
      "wager on each line; a category not named pays 0.  \"#\" starts a\n"
      "comment.  A \"game\" line names the rules the table is played under\n"
      "(draw, double, wild or deuces); without it --game must name them.\n"
      "Categories: NOTHING JACKS_OR_BETTER TWO_PAIR THREE_OF_A_KIND STRAIGHT\n"
      "FLUSH FULL_HOUSE FOUR_OF_A_KIND STRAIGHT_FLUSH FIVE_OF_A_KIND\n"
      "ROYAL_FLUSH_WITH_WILD FOUR_DEUCES ROYAL_FLUSH (any case).  Example:\n"
      "  game draw\n"
      "  ROYAL_FLUSH 800\n"
      "  STRAIGHT_FLUSH 50\n"
      "  FOUR_OF_A_KIND 25\n"
      "  FULL_HOUSE 9\n"
      "  FLUSH 6\n"
      "  STRAIGHT 4\n"
      "  THREE_OF_A_KIND 3\n"
      "  TWO_PAIR 2\n"
      "  JACKS_OR_BETTER 1\n"
      "\n"
      "To change what the door pays: analyse a file with --paytable, name it\n"
      "in the door's configuration (PAY_TABLE_DRAW, PAY_TABLE_DOUBLE,\n"
      "PAY_TABLE_WILD or PAY_TABLE_DEUCES) and check it with --config.\n"
      "\n"
      "Exit codes: 0 done, 1 a file could not be used, 2 a bad command "
      "line.\n");
}

// Settles the options first, then either prints the holds of one hand or analyses the chosen game
// styles in turn. The configuration is read before any pays are fetched. Returns the exit code: 0,
// 1 for a failure in the work or a file, 2 for the command line.
int odds_main(int argc, char** argv, FILE* out, FILE* err) {
  OddsOptions o;
  int code = parse_options(argc, argv, &o, out, err);
  if (code >= 0) return code;
  if (o.hand_given && o.simulate)
    return bad_usage(err, "--hand and --simulate do not go together", nullptr);
  if (o.config && o.paytable)
    return bad_usage(err, "--config and --paytable do not go together",
                     nullptr);
  if (o.config) {
    code = read_config_tables(out, err, o.config);
    if (code) return code;
  }

  // Filled only under --paytable, and read below under that same condition.
  int32_t file_pays[HAND_RANKS];
  char table_name[300] = "the door's pay table";
  if (o.paytable) {
    PayFile file;
    PayFileError bad;
    if (read_pay_file(o.paytable, &file, &bad)) {
      // A positive line points into the file. Otherwise the reason concerns the file as a whole
      // and is worded to follow its name without a colon.
      if (bad.line > 0)
        std::fprintf(err, "holddraw-odds: %s: line %d: %s\n", o.paytable,
                     bad.line, bad.reason);
      else
        std::fprintf(err, "holddraw-odds: %s %s\n", o.paytable, bad.reason);
      return 1;
    }
    // A conflict needs both sides to name a game; if only one does, that one is used.
    if (file.game_type >= 0 && o.game_type >= 0 &&
        file.game_type != o.game_type)
      return bad_usage(err, "--game differs from the pay table's game line",
                       o.paytable);
    // From here on game_type is known under --paytable, so the loop below runs for a single game
    // style and --hand follows the file's game line.
    if (o.game_type < 0) o.game_type = file.game_type;
    if (o.game_type < 0)
      return bad_usage(err,
                       "the pay table names no game: add a game line or "
                       "--game",
                       o.paytable);
    for (int c = 0; c < HAND_RANKS; ++c) file_pays[c] = file.pays[c];
    std::snprintf(table_name, sizeof table_name, "pay table %s", o.paytable);
    // What the door would say of the same file under a PAY_TABLE_ key, at
    // the highest MAXIMUM_BET.
    if (check_pay_file(&file, static_cast<uint16_t>(o.game_type), 100, &bad))
      std::fprintf(err,
                   "holddraw-odds: note: the door would refuse %s for %s: "
                   "line %d: %s\n",
                   o.paytable, game_type_names[o.game_type], bad.line,
                   bad.reason);
  }

  if (o.hand_given) {
    uint16_t game =
        static_cast<uint16_t>(o.game_type >= 0 ? o.game_type : GAME_DRAW_POKER);
    uint8_t cards[5];
    char reason[200];
    if (odds_parse_cards(o.hand, game, cards, reason, sizeof reason))
      return bad_usage(err, reason, nullptr);
    int32_t pays[HAND_RANKS];
    if (o.paytable)
      std::memcpy(pays, file_pays, sizeof pays);
    else
      odds_door_pays(game, pays);
    // One hand needs the tables but not the deal classes, so this path skips the full analysis.
    OddsTables tables;
    if (odds_build_tables(&tables, game, o.threads)) {
      std::fprintf(err, "holddraw-odds: the %s hands could not be ranked\n",
                   game_type_names[game]);
      return 1;
    }
    odds_print_hand(out, &tables, cards, pays);
    return 0;
  }

  int64_t started = clock_monotonic_ms();
  // Declared outside the loop so that each game style can take over what the previous one left.
  GameAnalysis analysis;
  int games = 0;
  for (int g = 0; g < GAME_TYPES; ++g) {
    if (o.game_type >= 0 && g != o.game_type) continue;
    int32_t pays[HAND_RANKS];
    if (o.paytable)
      std::memcpy(pays, file_pays, sizeof pays);
    else
      odds_door_pays(static_cast<uint16_t>(g), pays);
    // The name is rewritten for each style, since a configuration may give every game its own
    // table; without --config it stays as set above.
    if (o.config) config_table_name(g, table_name, sizeof table_name);
    if (analyse_game(out, err, o, static_cast<uint16_t>(g), pays, table_name,
                     &analysis))
      return 1;
    ++games;
  }
  if (o.timing)
    std::fprintf(err,
                 "holddraw-odds: %d game style%s in %lld ms, printing "
                 "included (%d threads)\n",
                 games, games == 1 ? "" : "s",
                 static_cast<long long>(clock_monotonic_ms() - started),
                 o.threads);
  return 0;
}
