// The poker game: cards, the deck and its shuffle, hand evaluation with
// wild cards, the pay tables and name tables, the card pictures and table
// texts, the prompt row, one hand and the session of hands.  Output goes
// through the door kit (door/door.h); the play settings live in app/app.h.
#pragma once

#include <cstddef>
#include <cstdint>

/* cards.cpp: cards, the deck, the shuffle's numbers and the shuffle */

// Card values.  0 marks a taken position inside the shuffle, never dealt.
constexpr uint8_t VALUE_NONE = 0;
constexpr uint8_t VALUE_ACE = 1;
constexpr uint8_t VALUE_JACK = 11;
constexpr uint8_t VALUE_QUEEN = 12;
constexpr uint8_t VALUE_KING = 13;
constexpr uint8_t VALUE_JOKER = 14;       // only in the Wild Poker deck
constexpr uint8_t VALUE_WILD_DEUCE = 15;  // a two of the Deuces Wild deck

// Card suits.
constexpr uint8_t SUIT_HEARTS = 1;
constexpr uint8_t SUIT_DIAMONDS = 2;
constexpr uint8_t SUIT_SPADES = 3;
constexpr uint8_t SUIT_CLUBS = 4;
constexpr uint8_t SUIT_JOKER = 14;  // the joker's own suit

struct Card {
  uint8_t value;
  uint8_t suit;
};
static_assert(sizeof(Card) == 2);

// The five cards of a hand, indexed by screen position 1 to 5 (left to
// right); entry 0 is not used.
constexpr int HAND_CARDS = 5;
struct Hand {
  uint8_t values[HAND_CARDS + 1];
  uint8_t suits[HAND_CARDS + 1];
};

// A deck: count 0 (empty, not built), 52, or 53 with the joker.  Positions
// 0 to count - 1 are in use; position 0 is dealt first.
constexpr int DECK_SLOTS = 54;
constexpr int DECK_STANDARD = 52;
constexpr int DECK_WITH_JOKER = 53;
struct Deck {
  int16_t count;
  uint8_t values[DECK_SLOTS];
  uint8_t suits[DECK_SLOTS];
};
static_assert(sizeof(Deck) == 110);

// The program's one deck: all zero (empty) at start.  The main menu sets
// its count to 0 before a session so the first hand builds it afresh.
extern Deck game_deck;

// The shuffle's numbers come from the operating system's secure source
// (the default: no caller can work out the cards from anything he sees)
// or, once seeded, from the classic generator, whose deals the seed fixes
// (DEAL CLASSIC, the odds tool's simulations and the tests).
//
// Sets the generator's 32-bit state to seed (upper 16 bits 0) and deals
// from it from now on.
void seed_random(uint16_t seed);
// Deals from the secure source again, from freshly read bytes.
void use_secure_random();
// Next number from 0 to 32767.  From the secure source two bytes of a
// pool read ahead make one number; when reading fails the caller's
// minutes are written back and the run ends through log_error.
int next_random();
// Bytes the pool reads at once (about 18 hands' worth) and the reads made
// so far.
constexpr size_t SECURE_POOL_BYTES = 65536;
uint64_t secure_pool_reads();
// The generator's state (tests and the odds tool's simulations).
uint32_t random_state();
// Fills the deck in its fixed order for the game type and sets its count.
void build_deck(Deck* deck, uint16_t game_type);
// Copies the count and positions 0 to count - 1; the rest of dst stays.
void copy_deck(Deck* dst, const Deck* src);
// Builds the deck when its count is 0 (or it cannot be shuffled: a count
// beyond its slots or a position without a card), then reorders it with 5
// to 14 rejection-sampling passes.  Returns the number of passes made.
int shuffle_deck(Deck* deck, uint16_t game_type);

/* evaluate.cpp: game types, hand categories, pay tables and evaluation */

enum GameType : uint16_t {
  GAME_DRAW_POKER = 0,
  GAME_DOUBLE_UP = 1,
  GAME_WILD_POKER = 2,
  GAME_DEUCES_WILD = 3,
};
constexpr int GAME_TYPES = 4;

enum HandRank : uint8_t {
  HAND_NOTHING = 0,
  HAND_JACKS_OR_BETTER = 1,
  HAND_TWO_PAIR = 2,
  HAND_THREE_OF_A_KIND = 3,
  HAND_STRAIGHT = 4,
  HAND_FLUSH = 5,
  HAND_FULL_HOUSE = 6,
  HAND_FOUR_OF_A_KIND = 7,
  HAND_STRAIGHT_FLUSH = 8,
  HAND_FIVE_OF_A_KIND = 9,
  HAND_ROYAL_FLUSH_WITH_WILD = 10,
  HAND_FOUR_DEUCES = 11,
  HAND_ROYAL_FLUSH = 12,
};
constexpr int HAND_RANKS = 13;

// Multipliers of the wager, one row per GameType, one column per HandRank.
using PayTable = int16_t[GAME_TYPES][HAND_RANKS];
// The built-in table, which every game plays by unless the configuration
// gives its row from a pay-table file.
extern const PayTable pay_table;
// The table the door pays by and shows: pay_table, with the rows the
// configuration replaced.
extern PayTable house_pays;
// Puts house_pays back to the built-in table.
void house_pays_reset();
// Replaces a game's row (multipliers checked by check_pay_file).
void set_house_pays(uint16_t game_type, const int32_t pays[HAND_RANKS]);

// NUL-terminated names in fixed fields; hand_names[HAND_NOTHING] is "".
extern const char game_type_names[GAME_TYPES][20];
extern const char hand_names[HAND_RANKS][25];

// The multiplier of (game type, rank) in house_pays; 0 for a game type or
// rank out of range.
int16_t pay_multiplier(uint16_t game_type, uint8_t rank);

// Ranks positions 1 to 5 of the hand for the game type.  A card of value
// 14 is wild, and in Deuces Wild so is value 15; wild cards take whatever
// value gives the best category.  No state, no errors.
HandRank evaluate_hand(const Hand* hand, uint16_t game_type);

/* paytable.cpp: pay-table files and the checks of a pay row */

// The largest multiplier a file may give (a PayTable entry), the longest
// line it may have, and the most seconds one hand may add to the caller's
// time (a signed 32-bit count).
constexpr int32_t PAY_MULTIPLIER_MAX = 32767;
constexpr size_t PAY_LINE_MAX = 256;
constexpr int64_t PAY_WIN_SECONDS_MAX = 2147483647;

// A parsed pay-table file: the multiplier of each category (0 when not
// named), the line that named it (0 for none), and the game its "game"
// line names (-1 when it has none) with that line.
struct PayFile {
  int32_t pays[HAND_RANKS];
  int lines[HAND_RANKS];
  int game_type;
  int game_line;
};
// Why a file was refused: the line (1 on, 0 for the file as a whole) and
// what is wrong with it.
struct PayFileError {
  int line;
  char reason[160];
};

// Parses len bytes of a pay-table file.  Returns 0, or 1 with err filled.
int parse_pay_file(const char* text, size_t len, PayFile* out,
                   PayFileError* err);
// Whether the door can pay the file's row for the game type with wagers up
// to max_bet: no game line for another game, no category the game's rules
// never make, no pay for NOTHING, and the largest win (doubled in Double
// Up) within what one hand may add.  Returns 0, or 1 with the line and the
// reason in err.
int check_pay_file(const PayFile* file, uint16_t game_type, int max_bet,
                   PayFileError* err);
// The file's name of a category ("ROYAL_FLUSH"), or null.
const char* pay_rank_key(int rank);
// A game type from "draw", "double", "wild", "deuces" (also "draw_poker"
// and the like, or 0 to 3), or -1.
int pay_game_word(const char* word);
// 1 when the game type's rules can make the category.
int pay_rank_made(uint16_t game_type, int rank);

/* display.cpp: card pictures and the table's status texts */

// Play-screen geometry: card p (1 to 5) has its top-left corner at
// (card_column(p), PLAY_ROW_CARDS) and its "HOLDING" marker at
// (holding_column(p), PLAY_ROW_HOLDING).
constexpr int PLAY_ROW_TIME = 3;
constexpr int PLAY_ROW_CARDS = 6;
constexpr int CARD_WIDTH = 11;
constexpr int CARD_HEIGHT = 7;
constexpr int PLAY_ROW_HOLDING = 13;
constexpr int PLAY_ROW_RESULT = 17;
constexpr int PLAY_ROW_WAGER = 19;
constexpr int PLAY_ROW_TITLE = 21;
constexpr int PLAY_ROW_PROMPT = 22;
inline int card_column(int position) {
  return 13 * position - 4;
}
inline int holding_column(int position) {
  return 13 * position - 2;
}

// Draws the card face in the current card_mode, then selects background 40.
void draw_card(int column, int row, uint8_t value, uint8_t suit);
// Draws the face with its top-left corner at (column, row); mode 0 uses the
// PC suit glyphs, mode 1 printable stand-ins.
void draw_card_face(int column, int row, uint8_t value, uint8_t suit,
                    uint8_t mode);
// The three letters on the diagonal of the card back: this door's mark.
inline constexpr char CARD_BACK_MARK[] = "HDP";
// Draws a card back; leaves its colours set (callers select 40 after).
void draw_card_back(int column, int row);
// Blanks the card's 11 x 7 area.
void erase_card(int column, int row);
// Shows the category centred on row 17 (blank for HAND_NOTHING).
void show_hand_result(uint8_t rank);
// Shows play_state.wager at column 47 of row 19.
void show_wager();
// Shows minutes_left() on row 3 after blanking the old figure.
void show_time_left();
// Replaces the wager line with "Player's Winnings, <win>".
void show_winnings(int32_t win);

/* prompt.cpp: the prompt and message row */

enum PromptKind : int16_t {
  PROMPT_SESSION = 1,  // the session's option line
  PROMPT_HOLD = 2,     // the hold loop's line
  PROMPT_CLEAR = 3,    // clears row 22 for a message
  PROMPT_MENU = 4,     // the main menu's line
};

// Selects red on black and draws the prompt of the kind on row 22; any
// other kind only selects the colours.
void show_prompt(int16_t kind);

/* hand.cpp: one hand from wager to payout */

// Plays one whole hand for play_state's wager and game type: the
// five-minute guard, the wager taken, deal, holds, draw, a royal flush
// recorded, the payout (with Double Up) and the caller's time settled.
void play_hand();
// The Double Up game after a winning hand of play_hand; returns the win
// after it (0, the same, or doubled).
int32_t play_double_up(int32_t win);

/* session.cpp: the game session and the wager */

// The six keys that end the session's key wait.
extern const char SESSION_KEYS[];
// Runs a session of hands until Q, then shows and records its result.
void play_session();
// Asks for a new wager on row 22 and stores it in wager and default_wager.
void change_bet();
// The play screen's fixed labels and title line.
void draw_play_header();
