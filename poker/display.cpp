// The card pictures (faces in both card modes, the back, the blank) and the
// play table's status texts: minutes left, wager, hand category and
// winnings.  Every byte goes out through the door kit's output operations;
// where a card sits on the table is the hand's business.
#include <cstddef>

#include "app/app.h"
#include "door/door.h"
#include "poker/poker.h"

namespace {

// How a suit is shown: the colour of the card's contents, its symbol in
// normal and special card mode, and its letter.
struct SuitStyle {
  int color;
  uint8_t symbol[2];
  uint8_t letter;
};

const SuitStyle suit_styles[] = {
    {32, {0x20, 0x20}, ' '},  // not a suit: shown like the joker
    {31, {0x03, 0xE9}, 'H'},  // hearts
    {31, {0x04, 0xFE}, 'D'},  // diamonds
    {30, {0x06, 0xEA}, 'S'},  // spades
    {30, {0x05, 0xEC}, 'C'},  // clubs
};

const SuitStyle& style_of(uint8_t suit) {
  if (suit >= SUIT_HEARTS && suit <= SUIT_CLUBS) return suit_styles[suit];
  return suit_styles[0];  // the joker's suit, and anything else
}

// Pip places of one interior row.
constexpr uint8_t PIP_L = 1, PIP_M = 2, PIP_R = 4, PIP_LR = PIP_L | PIP_R;

// Pip patterns of values 1 to 10, interior rows 1 to 5.
const uint8_t pip_rows[11][5] = {
    {0, 0, 0, 0, 0},                           // (no card)
    {0, 0, PIP_M, 0, 0},                       // ace
    {0, PIP_M, 0, PIP_M, 0},                   // 2
    {PIP_M, 0, PIP_M, 0, PIP_M},               // 3
    {PIP_LR, 0, 0, 0, PIP_LR},                 // 4
    {PIP_LR, 0, PIP_M, 0, PIP_LR},             // 5
    {PIP_LR, 0, PIP_LR, 0, PIP_LR},            // 6
    {PIP_LR, 0, PIP_LR, PIP_M, PIP_LR},        // 7
    {PIP_LR, PIP_M, PIP_LR, PIP_M, PIP_LR},    // 8
    {PIP_LR, PIP_LR, PIP_M, PIP_LR, PIP_LR},   // 9
    {PIP_LR, PIP_LR, PIP_LR, PIP_LR, PIP_LR},  // 10
};

// Pictures of values 11 to 15, three bytes per interior row.
const uint8_t pictures[5][5][3] = {
    // jack
    {{0x20, 0x20, 0x20},
     {0xDF, 0xDB, 0xDF},
     {0x20, 0xDB, 0x20},
     {0xDC, 0xDB, 0x20},
     {0x20, 0x20, 0x20}},
    // queen
    {{0x20, 0x20, 0x20},
     {0xDB, 0xDF, 0xDB},
     {0xDB, 0x20, 0xDB},
     {0xDB, 0xDC, 0xDB},
     {0x20, 0x20, 0xDF}},
    // king
    {{0x20, 0x20, 0x20},
     {0xDB, 0x20, 0xDB},
     {0xDB, 0xDB, 0x20},
     {0xDB, 0x20, 0xDB},
     {0x20, 0x20, 0x20}},
    // joker
    {{'W', ' ', 'W'},
     {'I', ' ', 'I'},
     {0x20, 0xE8, 0x20},
     {'L', ' ', 'L'},
     {'D', ' ', 'D'}},
    // wild two
    {{'W', ' ', 'W'},
     {'I', ' ', 'I'},
     {' ', '2', ' '},
     {'L', ' ', 'L'},
     {'D', ' ', 'D'}},
};

// The two corner labels of a value: top-left and bottom-right.
void corner_labels(uint8_t value, char top[3], char bottom[3]) {
  static const char letters[] = "A23456789?JQK";  // by value - 1; 10 apart
  top[2] = bottom[2] = '\0';
  if (value == 10) {
    top[0] = bottom[0] = '1';
    top[1] = bottom[1] = '0';
  } else if (value == VALUE_JOKER) {
    top[0] = bottom[0] = 'J';
    top[1] = bottom[1] = 'O';
  } else if (value >= VALUE_ACE && value <= VALUE_KING) {
    top[0] = bottom[1] = letters[value - 1];
    top[1] = bottom[0] = ' ';
  } else if (value == VALUE_WILD_DEUCE) {
    top[0] = bottom[1] = '2';
    top[1] = bottom[0] = ' ';
  } else {
    top[0] = top[1] = bottom[0] = bottom[1] = ' ';
  }
}

// The three middle bytes of interior row k (0 to 4).
void middle_bytes(uint8_t value, const SuitStyle& style, uint8_t mode, int k,
                  char out[3]) {
  if (value >= VALUE_JACK && value <= VALUE_WILD_DEUCE) {
    for (int i = 0; i < 3; ++i) {
      out[i] = static_cast<char>(pictures[value - VALUE_JACK][k][i]);
    }
    return;
  }
  const uint8_t pattern = value <= 10 ? pip_rows[value][k] : 0;
  const char symbol = static_cast<char>(style.symbol[mode ? 1 : 0]);
  out[0] = (pattern & PIP_L) ? symbol : ' ';
  out[1] = (pattern & PIP_M) ? symbol : ' ';
  out[2] = (pattern & PIP_R) ? symbol : ' ';
}

// A frame row: left corner, nine horizontal bars, right corner.
void send_frame(uint8_t left, uint8_t right) {
  char line[12];
  line[0] = static_cast<char>(left);
  for (int i = 1; i <= 9; ++i) line[i] = static_cast<char>(0xCD);
  line[10] = static_cast<char>(right);
  line[11] = '\0';
  door_printf("%s", line);
}

}  // namespace

void draw_card(int column, int row, uint8_t value, uint8_t suit) {
  draw_card_face(column, row, value, suit, play_state.card_mode);
  door_color(40);
}

void draw_card_face(int column, int row, uint8_t value, uint8_t suit,
                    uint8_t mode) {
  const SuitStyle& style = style_of(suit);
  char top[3], bottom[3];
  corner_labels(value, top, bottom);
  const char letter = static_cast<char>(style.letter);

  door_color(1);
  door_color(47);
  door_gotoxy(column, row);
  door_color(34);
  send_frame(0xC9, 0xBB);

  for (int k = 0; k < 5; ++k) {
    char mid[3];
    middle_bytes(value, style, mode, k, mid);
    // Nine interior bytes: a corner label or the suit letter at the
    // edges of some rows, the three middle bytes at 3 to 5, else spaces.
    char inner[10] = "         ";
    if (k == 0) {
      inner[0] = top[0];
      inner[1] = top[1];
    } else if (k == 1) {
      inner[0] = letter;
    } else if (k == 3) {
      inner[8] = letter;
    } else if (k == 4) {
      inner[7] = bottom[0];
      inner[8] = bottom[1];
    }
    inner[3] = mid[0];
    inner[4] = mid[1];
    inner[5] = mid[2];

    door_gotoxy(column, row + 1 + k);
    door_printf("%c", static_cast<char>(0xBA));
    door_color(style.color);
    door_printf("%s", inner);
    door_color(34);
    door_printf("%c", static_cast<char>(0xBA));
  }

  door_gotoxy(column, row + 6);
  door_color(34);
  send_frame(0xC8, 0xBC);
}

void draw_card_back(int column, int row) {
  door_color(1);
  door_color(44);
  door_color(36);
  door_gotoxy(column, row);
  send_frame(0xC9, 0xBB);

  door_gotoxy(column, row + 1);
  door_printf("\xBA ");
  door_color(33);
  door_printf("%c", CARD_BACK_MARK[0]);
  door_color(36);
  door_printf("\xB0\xB2\xB0\xB2\xB0\xB2 \xBA");

  door_gotoxy(column, row + 2);
  door_printf("\xBA \xB0\xB2\xB0\xB2\xB0\xB2\xB0 \xBA");

  door_gotoxy(column, row + 3);
  door_printf("\xBA \xB2\xB0\xB2");
  door_color(33);
  door_printf("%c", CARD_BACK_MARK[1]);
  door_color(36);
  door_printf("\xB2\xB0\xB2 \xBA");

  door_gotoxy(column, row + 4);
  door_printf("\xBA \xB0\xB2\xB0\xB2\xB0\xB2\xB0 \xBA");

  door_gotoxy(column, row + 5);
  door_printf("\xBA \xB2\xB0\xB2\xB0\xB2\xB0");
  door_color(33);
  door_printf("%c", CARD_BACK_MARK[2]);
  door_color(36);
  door_printf(" \xBA");

  door_gotoxy(column, row + 6);
  send_frame(0xC8, 0xBC);
}

void erase_card(int column, int row) {
  door_color(1);
  door_color(40);
  for (int k = 0; k < CARD_HEIGHT; ++k) {
    door_gotoxy(column, row + k);
    door_printf("           ");
  }
}

void show_hand_result(uint8_t rank) {
  // A rank outside the table shows as no category.
  const char* name = rank < HAND_RANKS ? hand_names[rank] : "";
  door_color(37);
  door_gotoxy(1, PLAY_ROW_RESULT);
  door_clreol();
  door_gotoxy(20, PLAY_ROW_RESULT);
  door_printf("%s", center_text(40, "%s", name));
}

void show_wager() {
  door_color(32);
  door_gotoxy(47, PLAY_ROW_WAGER);
  door_printf("%2d", static_cast<int>(play_state.wager));
}

void show_time_left() {
  const int m = minutes_left();
  door_color(33);
  door_gotoxy(38, PLAY_ROW_TIME);
  door_printf("         ");
  door_gotoxy(m >= 100 ? 39 : 40, PLAY_ROW_TIME);
  door_printf("%d", m);
}

void show_winnings(int32_t win) {
  door_color(33);
  door_gotoxy(1, PLAY_ROW_WAGER);
  door_clreol();
  door_gotoxy(20, PLAY_ROW_WAGER);
  door_printf("%s",
              center_text(40, "Player's Winnings, %d", static_cast<int>(win)));
}
