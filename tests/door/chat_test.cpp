// The sysop chat: the split screen's divider, halves, wrapping and
// colours as the caller's terminal shows them, the keys each side may
// use, the running-text form without ANSI, and the chat slots at the end.
#include <string>
#include <vector>

#include "door_fixture.h"

namespace {

// The caller's screen rebuilt from the bytes the door sent: the cursor,
// line and screen clears and foreground colours it uses.
struct CallerScreen {
  char ch[26][81];
  int fg[26][81];
  int x = 1, y = 1, color = 37, bells = 0;

  explicit CallerScreen(const std::string& bytes) {
    clear();
    for (size_t i = 0; i < bytes.size(); i++) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        size_t end = i + 2;
        while (end < bytes.size() && !isalpha(bytes[end])) end++;
        std::string params = bytes.substr(i + 2, end - i - 2);
        control(bytes[end], params);
        i = end;
      } else if (b == '\b') {
        if (x > 1) x--;
      } else if (b == '\r') {
        x = 1;
      } else if (b == '\n') {
        y++;
      } else if (b == 7) {
        bells++;
      } else if (x <= 80 && y <= 25) {
        ch[y][x] = static_cast<char>(b);
        fg[y][x] = color;
        x++;
      }
    }
  }

  void clear() {
    for (int r = 0; r < 26; r++) {
      for (int c = 0; c < 81; c++) {
        ch[r][c] = ' ';
        fg[r][c] = 0;
      }
    }
  }

  void control(char op, const std::string& params) {
    if (op == 'H') {
      int row = 1, col = 1;
      if (!params.empty()) sscanf(params.c_str(), "%d;%d", &row, &col);
      y = row;
      x = col;
    } else if (op == 'K') {
      for (int c = x; c <= 80; c++) ch[y][c] = ' ';
    } else if (op == 'J') {
      clear();
    } else if (op == 'm') {
      int code = atoi(params.c_str());
      if (code >= 30 && code <= 37) color = code;
    }
  }

  std::string row(int r) const {
    std::string s(&ch[r][1], 80);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

const std::string CLS = "\x1b[H\x1b[J";

class ChatTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    status_init("Some Caller", "Title", 0, 2);
    door_ctl(255, CTL_ANSI);
    DoorControl[CTL_CHAT_REQUESTED] = 255;
    sent();
  }

  // Runs a chat on the typed keys; returns what the caller was sent
  // before the closing clear screen, which is checked and cut off.
  std::string chat(const std::vector<Typed>& keys) {
    type(keys);
    sysop_chat();
    std::string bytes = sent();
    EXPECT_GE(bytes.size(), CLS.size());
    EXPECT_EQ(bytes.substr(bytes.size() - CLS.size()), CLS);
    return bytes.substr(0, bytes.size() - CLS.size());
  }

  static std::vector<Typed> esc() { return {{true, 27}}; }
};

TEST_F(ChatTest, SplitScreenStartsWithTheDividerAndEndsCleared) {
  std::string bytes = chat(esc());
  std::string divider =
      "\x1b[11;1H\x1b[37m\xC4\xC4\xC4\x1b[33m/\\ Sysop \x1b[37m" +
      std::string(54, '\xC4') + " \x1b[32mPlayer \\/" + "\x1b[37m\xC4\xC4\xC4";
  // The sysop's ESC still places the sysop's cursor before it ends.
  EXPECT_EQ(bytes, CLS + divider + "\x1b[33m\x1b[1;1H" + "\x1b[33m\x1b[1;1H");
  CallerScreen screen(bytes);
  EXPECT_EQ(screen.row(11).size(), 79u);
  EXPECT_EQ(DoorControl[CTL_CHAT_ACTIVE], 0);
  EXPECT_EQ(DoorControl[CTL_CHAT_REQUESTED], 0);
  EXPECT_EQ(DoorControl[CTL_CHAT_HELD], 255);
  EXPECT_EQ(full_row(25).substr(0, 12), " Some Caller");
  for (int y = 2; y <= 24; y++) EXPECT_EQ(row(y), "") << y;
}

TEST_F(ChatTest, EightiethCharacterStartsTheNextLine) {
  std::string bytes = chat(join({sysop(std::string(79, 'a') + "b"), esc()}));
  CallerScreen screen(bytes);
  EXPECT_EQ(screen.row(1), std::string(79, 'a'));
  EXPECT_EQ(screen.row(2), "b");
  EXPECT_NE(bytes.find("a\x1b[3;1H\x1b[K\x1b[2;1H\x1b[Kb"), std::string::npos);
}

TEST_F(ChatTest, TenthLineReturnsToTheHalfsFirstRowAndClearsTheNext) {
  std::string bytes =
      chat(join({sysop("1\r2\r3\r4\r5\r6\r7\r8\r9\r0\rX"), esc()}));
  CallerScreen screen(bytes);
  EXPECT_EQ(screen.row(1), "X");
  EXPECT_EQ(screen.row(2), "");
  for (int y = 3; y <= 9; y++) {
    EXPECT_EQ(screen.row(y), std::string(1, static_cast<char>('0' + y))) << y;
  }
  EXPECT_EQ(screen.row(10), "0");
  EXPECT_EQ(screen.row(12), "");
}

TEST_F(ChatTest, CallersHalfWrapsFromRow21ToRow12) {
  std::string bytes =
      chat(join({caller("a\rb\rc\rd\re\rf\rg\rh\ri\rj\rk"), esc()}));
  CallerScreen screen(bytes);
  EXPECT_EQ(screen.row(12), "k");
  EXPECT_EQ(screen.row(13), "");
  EXPECT_EQ(screen.row(14), "c");
  EXPECT_EQ(screen.row(21), "j");
  EXPECT_EQ(screen.fg[12][1], 32);
  EXPECT_EQ(screen.row(1), "");
  // A new line on row 21 cleared row 12 first: "j" went to 21 after it.
  EXPECT_NE(bytes.find("\x1b[12;1H\x1b[K\x1b[21;1H\x1b[Kj"), std::string::npos);
}

TEST_F(ChatTest, EachSideTypesInItsOwnHalfAndColour) {
  std::string bytes =
      chat(join({sysop("S1"), caller("P1"), sysop("S2"), caller("P2"),
                 sysop("\b\b\bx"), caller("\b"), esc()}));
  CallerScreen screen(bytes);
  EXPECT_EQ(screen.row(1), "Sx");
  EXPECT_EQ(screen.row(12), "P1P");
  EXPECT_EQ(screen.fg[1][1], 33);
  EXPECT_EQ(screen.fg[1][2], 33);
  EXPECT_EQ(screen.fg[12][1], 32);
  EXPECT_EQ(screen.fg[12][3], 32);
  // The local mirror shows the same halves one row lower; the closing
  // clear has emptied the work window since.
  EXPECT_EQ(row(2), "");
}

TEST_F(ChatTest, BackspaceAtColumnOneDoesNothing) {
  std::string bytes = chat(join({sysop("\b"), esc()}));
  EXPECT_EQ(bytes.find('\b'), std::string::npos);
}

TEST_F(ChatTest, CallersEscAndBellAreIgnoredTheSysopsBellIsSent) {
  int bells = console_bell_count();
  std::string bytes = chat(join({caller("x\x1b\x07y"), sysop("\x07"), esc()}));
  CallerScreen screen(bytes);
  EXPECT_EQ(screen.row(12), "xy");
  EXPECT_EQ(screen.bells, 1);
  EXPECT_EQ(console_bell_count(), bells + 1);
  EXPECT_EQ(DoorControl[CTL_CHAT_ACTIVE], 0);
}

TEST_F(ChatTest, LineChatWithoutAnsi) {
  door_ctl(0, CTL_ANSI);
  type(join({caller("hi\r"), sysop("\b"), caller("\x07\x1b"), sysop("ok\x07"),
             caller(std::string(1, '\0')), esc()}));
  sysop_chat();
  EXPECT_EQ(sent(),
            "\n\r\n\rSysop breaking in for chat\n\r\n\r"
            "hi\n\r\b \bok\x07"
            "\n\r\n\rSysop has ended the chat.\n\r\n\r");
  EXPECT_EQ(DoorControl[CTL_CHAT_ACTIVE], 0);
  EXPECT_EQ(DoorControl[CTL_CHAT_REQUESTED], 0);
  EXPECT_EQ(DoorControl[CTL_CHAT_HELD], 255);
  bool shown = false;
  for (int y = 2; y <= 24; y++) {
    shown = shown || row(y) == "Sysop breaking in for chat";
  }
  EXPECT_TRUE(shown);
}

}  // namespace
