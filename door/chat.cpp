// The sysop chat: with ANSI a split screen with a half and a cursor for
// each side, without it a running text; both sides type at once and every
// key shows on both screens.  Starting a chat on the sysop's request is
// left to the menu and session loops.
#include "door/door.h"

enum : uint8_t { KEY_BEL = 7, KEY_BS = 8, KEY_CR = 13, KEY_ESC = 27 };

// One half of the split screen: its rows and its own cursor, in the
// caller's screen coordinates.
struct ChatHalf {
  int first_row;
  int last_row;
  int color;
  int x;
  int y;
};

static void draw_divider() {
  door_gotoxy(1, 11);
  door_color(37);
  door_printf("\xC4\xC4\xC4");
  door_color(33);
  door_printf("/\\ Sysop ");
  door_color(37);
  char line[56];
  for (int i = 0; i < 54; i++) line[i] = '\xC4';
  line[54] = ' ';
  line[55] = '\0';
  door_printf("%s", line);
  door_color(32);
  door_printf("Player \\/");
  door_color(37);
  door_printf("\xC4\xC4\xC4");
}

// Moves to the half's next row (wrapping to its first), clears the row
// after it so the half reads like a scrolling window, then the row itself.
static void chat_new_line(ChatHalf* half) {
  half->x = 1;
  half->y = half->y + 1;
  if (half->y > half->last_row) half->y = half->first_row;
  int below = half->y == half->last_row ? half->first_row : half->y + 1;
  door_gotoxy(1, below);
  door_clreol();
  door_gotoxy(1, half->y);
  door_clreol();
}

static void split_screen_chat() {
  ChatHalf sysop = {1, 10, 33, 1, 1};
  ChatHalf player = {12, 21, 32, 1, 12};
  int last_side = -1;  // neither side: the first key places the cursor
  door_cls();
  draw_divider();
  door_color(33);
  door_gotoxy(1, 1);
  for (;;) {
    uint8_t key;
    door_getkey(&key);
    int side = DoorControl[CTL_LAST_KEY_LOCAL] == 255 ? 255 : 0;
    // A NUL from the caller (or a handled sysop key) shows nothing and
    // must not move the half's cursor.
    if (key == 0) continue;
    ChatHalf* half = side == 255 ? &sysop : &player;
    if (side != last_side) {
      door_color(half->color);
      door_gotoxy(half->x, half->y);
      last_side = side;
    }
    if (key == KEY_CR) {
      chat_new_line(half);
    } else if (key == KEY_BS) {
      if (half->x > 1) {
        door_printf("\b \b");
        half->x--;
      }
    } else if (key == KEY_ESC) {
      if (side == 255) break;
    } else if (key == KEY_BEL) {
      if (side == 255) door_printf("%c", key);
    } else {
      if (half->x >= 80) chat_new_line(half);
      half->x++;
      door_printf("%c", key);
    }
  }
  door_cls();
}

static void line_chat() {
  door_printf("\n\r\n\rSysop breaking in for chat\n\r\n\r");
  for (;;) {
    uint8_t key;
    door_getkey(&key);
    int from_sysop = DoorControl[CTL_LAST_KEY_LOCAL] == 255;
    if (key == 0) continue;
    if (key == KEY_CR) {
      door_printf("\n\r");
    } else if (key == KEY_BS) {
      door_printf("\b \b");
    } else if (key == KEY_ESC) {
      if (from_sysop) break;
    } else if (key == KEY_BEL) {
      if (from_sysop) door_printf("%c", key);
    } else {
      door_printf("%c", key);
    }
  }
  door_printf("\n\r\n\rSysop has ended the chat.\n\r\n\r");
}

void sysop_chat() {
  DoorControl[CTL_CHAT_HELD] = 255;
  DoorControl[CTL_CHAT_ACTIVE] = 255;
  status_update();
  if (DoorControl[CTL_ANSI]) {
    split_screen_chat();
  } else {
    line_chat();
  }
  DoorControl[CTL_CHAT_ACTIVE] = 0;
  DoorControl[CTL_CHAT_REQUESTED] = 0;
  status_update();
}
