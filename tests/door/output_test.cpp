// The control table and output: escape bytes to the caller with and
// without ANSI, the local console's cursor, clears and colours, the
// output switches, the fixed buffers and centred text.
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "door_fixture.h"

namespace {

class OutputTest : public DoorTest {};

// Both stores checked here answer 50, not the old value, so a caller has to query first to learn
// what a slot holds. The -3 is stored and read back, so a minus sign alone does not mark a query.
TEST_F(OutputTest, DoorCtlQueriesWithoutChangingAndStoresOtherValues) {
  door_ctl(255, CTL_ANSI);
  EXPECT_EQ(door_ctl(DOOR_CTL_QUERY, CTL_ANSI), 255);
  EXPECT_EQ(DoorControl[CTL_ANSI], 255);
  EXPECT_EQ(door_ctl(0, CTL_ANSI), 50);
  EXPECT_EQ(DoorControl[CTL_ANSI], 0);
  EXPECT_EQ(door_ctl(-3, CTL_IDLE_LIMIT), 50);
  EXPECT_EQ(door_ctl(DOOR_CTL_QUERY, CTL_IDLE_LIMIT), -3);
}

TEST_F(OutputTest, ResetLeavesOnlyBrightOn) {
  door_ctl(255, CTL_ANSI);
  time_end = 5;
  idle_exit_started = 1;
  door_reset();
  for (int slot = 0; slot < DOOR_CTL_SLOTS; slot++) {
    EXPECT_EQ(DoorControl[slot], slot == CTL_BRIGHT ? 1 : 0) << slot;
  }
  EXPECT_EQ(time_end, 0);
  EXPECT_EQ(idle_exit_started, 0);
}

enum Op { OP_GOTOXY, OP_CLREOL, OP_CLS, OP_COLOR };

// These arguments are part of the expected results: column 5 and row 22 come out as "\x1b[22;5H",
// row first. A change here also means a change to the cases and cursor checks below.
void run_op(Op op) {
  switch (op) {
    case OP_GOTOXY:
      door_gotoxy(5, 22);
      break;
    case OP_CLREOL:
      door_clreol();
      break;
    case OP_CLS:
      door_cls();
      break;
    case OP_COLOR:
      door_color(31);
      break;
  }
}

struct EscapeCase {
  Op op;
  bool ansi;
  const char* bytes;
};

TEST_F(OutputTest, EscapeOperationsSendTheirBytesOnlyToTheCaller) {
  const EscapeCase cases[] = {
      {OP_GOTOXY, true, "\x1b[22;5H"}, {OP_GOTOXY, false, ""},
      {OP_CLREOL, true, "\x1b[K"},     {OP_CLREOL, false, ""},
      {OP_CLS, true, "\x1b[H\x1b[J"},  {OP_CLS, false, "\f"},
      {OP_COLOR, true, "\x1b[31m"},    {OP_COLOR, false, ""},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << c.op << " ansi " << c.ansi);
    // A fresh console for each case: the 12 left by the colour case with ANSI would fail the next
    // case, which expects 7.
    console_init(80, 25);
    console_gotoxy(3, 4);
    door_printf("xyz");  // on the local screen at 3,4
    // On the y, so a clear to the end of the line takes y and z and leaves "  x".
    console_gotoxy(4, 4);
    // sent() hands over the bytes collected so far and starts anew. Dropping "xyz" here leaves
    // only the operation's own bytes for the check after run_op.
    sent();
    door_ctl(c.ansi ? 255 : 0, CTL_ANSI);
    run_op(c.op);
    EXPECT_EQ(sent(), c.bytes);
    // Nothing of the sequence shows locally.
    const char* left = "  xyz";
    if (c.op == OP_CLS) left = "";
    if (c.op == OP_CLREOL && c.ansi) left = "  x";
    EXPECT_EQ(row(4), left);
    for (int y = 1; y <= 25; y++) {
      if (y == 4) continue;
      EXPECT_EQ(row(y), "") << y;
    }
    if (c.op == OP_GOTOXY && c.ansi) {
      EXPECT_EQ(console_wherex(), 5);
      EXPECT_EQ(console_wherey(), 22);
    } else if (c.op == OP_CLS) {
      EXPECT_EQ(console_wherex(), 1);
      EXPECT_EQ(console_wherey(), 1);
    } else {
      EXPECT_EQ(console_wherex(), 4);
      EXPECT_EQ(console_wherey(), 4);
    }
    // 31 shows as 12, which is red 4 plus 8, because brightness is on.
    EXPECT_EQ(console_fg(), c.op == OP_COLOR && c.ansi ? 12 : 7);
  }
}

TEST_F(OutputTest, EscapeOperationsRestoreTheLocalSwitch) {
  // 1 beside 255 catches code that puts back a plain "on" instead of the exact value it found.
  const int16_t values[] = {255, 0, 1};
  const Op ops[] = {OP_GOTOXY, OP_CLREOL, OP_CLS, OP_COLOR};
  for (int ansi = 0; ansi < 2; ansi++) {
    door_ctl(ansi ? 255 : 0, CTL_ANSI);
    for (int16_t v : values) {
      for (Op op : ops) {
        door_ctl(v, CTL_LOCAL_OUTPUT);
        run_op(op);
        EXPECT_EQ(DoorControl[CTL_LOCAL_OUTPUT], v)
            << "op " << op << " ansi " << ansi;
      }
    }
  }
}

TEST_F(OutputTest, LocalSwitchOffLeavesTheLocalScreenAlone) {
  door_ctl(255, CTL_ANSI);
  console_gotoxy(1, 1);
  door_printf("keep");
  door_ctl(0, CTL_LOCAL_OUTPUT);
  sent();
  door_printf("gone");
  door_gotoxy(10, 10);
  door_clreol();
  door_color(33);
  door_cls();
  // The switch cuts only the local side: the caller still gets the text and the four sequences in
  // call order, while the cursor stays in column 5, just after "keep".
  EXPECT_EQ(sent(), "gone\x1b[10;10H\x1b[K\x1b[33m\x1b[H\x1b[J");
  EXPECT_EQ(row(1), "keep");
  EXPECT_EQ(console_wherex(), 5);
  EXPECT_EQ(console_wherey(), 1);
  EXPECT_EQ(console_fg(), 7);
}

TEST_F(OutputTest, RemoteSwitchOffSendsNothingButStillChecksTheCarrier) {
  door_ctl(255, CTL_ANSI);
  door_ctl(0, CTL_REMOTE_OUTPUT);
  uint32_t puts_before = fossil_call_count[1];
  uint32_t status_before = fossil_call_count[3];
  door_printf("abc");
  door_gotoxy(1, 2);
  door_color(32);
  EXPECT_EQ(fossil_call_count[1], puts_before);
  // The count rises by three over the three door calls although no byte goes out. These checks let
  // a lost caller be noticed while remote output is off.
  EXPECT_EQ(fossil_call_count[3], status_before + 3);
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(row(1), "abc");
  EXPECT_EQ(console_wherey(), 2);
  EXPECT_EQ(console_fg(), 10);
}

TEST_F(OutputTest, CarrierLossDuringOutputWithRemoteOffStartsTheExit) {
  door_ctl(0, CTL_REMOTE_OUTPUT);
  // The statement runs in a child process, so the hook and the hang-up do not reach later tests.
  // Exit code 1 and the pattern on stderr must both match; if door_printf comes back, the test
  // fails.
  EXPECT_EXIT(
      {
        platform_set_exit_hook(report_exit);
        script_link_hangup();
        link_peek();  // the line notices the hang-up
        door_printf("abc");
        fprintf(stderr, "returned\n");
      },
      testing::ExitedWithCode(1), "exit=1 .*carrier=255");
}

// The exit started by a hang-up inside an escape sequence still shows its
// message on the sysop's screen.
TEST_F(OutputTest, HangUpInsideAnEscapeSequenceKeepsTheLocalScreenOn) {
  door_ctl(255, CTL_ANSI);
  // ANSI has to be on, or door_gotoxy would send no sequence. The pattern's local=255 is the
  // switch as the exit reports it, although the sequence itself is kept off the local screen.
  EXPECT_EXIT(
      {
        platform_set_exit_hook(report_exit);
        script_link_hangup();
        link_peek();
        door_gotoxy(1, 5);
        fprintf(stderr, "returned\n");
      },
      testing::ExitedWithCode(1), "carrier=255 .*local=255\n");
}

TEST_F(OutputTest, PrintfSendsEachByteToBothSidesAndStopsAtTheBuffer) {
  door_printf("a%dc\n\r%s", 7, "d");
  EXPECT_EQ(sent(), "a7c\n\rd");
  EXPECT_EQ(row(1), "a7c");
  EXPECT_EQ(row(2), "d");

  std::string long_text(300, 'x');
  door_printf("%s", long_text.c_str());
  EXPECT_EQ(sent(), std::string(199, 'x'));
}

struct ColorCase {
  int bright_code;  // 0 or 1, given first
  int code;
  // From both calls together: the brightness sequence, then the colour's own, which is absent for
  // codes outside 30 to 37 and 40 to 47.
  const char* bytes;
  int fg;  // -1: unchanged
  int bg;  // -1: unchanged
};

// The codes count red as 1 and blue as 4, the local console the other way round, and brightness
// adds 8 to the foreground only. So 31 gives 4 or 12 and 33 gives 6 or 14, but 41 gives background
// 4 even when bright.
TEST_F(OutputTest, ColorCodesMapToTheLocalColours) {
  const ColorCase cases[] = {
      {1, 30, "\x1b[1m\x1b[30m", 8, -1},  {0, 30, "\x1b[0m\x1b[30m", 0, -1},
      {1, 31, "\x1b[1m\x1b[31m", 12, -1}, {0, 31, "\x1b[0m\x1b[31m", 4, -1},
      {1, 32, "\x1b[1m\x1b[32m", 10, -1}, {0, 32, "\x1b[0m\x1b[32m", 2, -1},
      {1, 33, "\x1b[1m\x1b[33m", 14, -1}, {0, 33, "\x1b[0m\x1b[33m", 6, -1},
      {1, 34, "\x1b[1m\x1b[34m", 9, -1},  {0, 34, "\x1b[0m\x1b[34m", 1, -1},
      {1, 35, "\x1b[1m\x1b[35m", 13, -1}, {0, 35, "\x1b[0m\x1b[35m", 5, -1},
      {1, 36, "\x1b[1m\x1b[36m", 11, -1}, {0, 36, "\x1b[0m\x1b[36m", 3, -1},
      {1, 37, "\x1b[1m\x1b[37m", 15, -1}, {0, 37, "\x1b[0m\x1b[37m", 7, -1},
      {0, 40, "\x1b[0m\x1b[40m", -1, 0},  {1, 41, "\x1b[1m\x1b[41m", -1, 4},
      {0, 42, "\x1b[0m\x1b[42m", -1, 2},  {1, 43, "\x1b[1m\x1b[43m", -1, 6},
      {0, 44, "\x1b[0m\x1b[44m", -1, 1},  {1, 45, "\x1b[1m\x1b[45m", -1, 5},
      {0, 46, "\x1b[0m\x1b[46m", -1, 3},  {1, 47, "\x1b[1m\x1b[47m", -1, 7},
      {1, 38, "\x1b[1m", -1, -1},         {0, 39, "\x1b[0m", -1, -1},
      {1, 5, "\x1b[1m", -1, -1},          {0, 48, "\x1b[0m", -1, -1},
      {1, 29, "\x1b[1m", -1, -1},         {1, -31, "\x1b[1m", -1, -1},
  };
  door_ctl(255, CTL_ANSI);
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bright_code << " then " << c.code);
    console_set_fg(3);
    console_set_bg(5);
    door_color(c.bright_code);
    // 0 and 1 only set the brightness: the colours stay as they are.
    EXPECT_EQ(console_fg(), 3);
    EXPECT_EQ(console_bg(), 5);
    EXPECT_EQ(DoorControl[CTL_BRIGHT], c.bright_code);
    door_color(c.code);
    EXPECT_EQ(sent(), c.bytes);
    EXPECT_EQ(console_fg(), c.fg < 0 ? 3 : c.fg);
    EXPECT_EQ(console_bg(), c.bg < 0 ? 5 : c.bg);
  }
}

struct CenterCase {
  int width;
  int text_len;
  int pad;
};

// The pad is (width - length) / 2, cut toward zero and not below 0: (80 - 3) / 2 gives 38 and (80
// - 79) / 2 gives 0. Text wider than the line, such as 81 in 80, gets no spaces and is kept whole.
TEST_F(OutputTest, CenterTextPadsOnTheLeftWithTruncatingDivision) {
  const CenterCase cases[] = {
      {80, 3, 38}, {80, 80, 0}, {80, 81, 0},  {80, 79, 0},
      {80, 78, 1}, {40, 3, 18}, {40, 40, 0},  {40, 41, 0},
      {40, 39, 0}, {40, 0, 20}, {80, 150, 0},
  };
  for (const CenterCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.text_len);
    std::string text;
    for (int i = 0; i < c.text_len; i++)
      text += static_cast<char>('a' + i % 26);
    char* result = center_text(c.width, "%s", text.c_str());
    // The result is the shared buffer itself, so the next center_text call overwrites it; use or
    // copy the text before then.
    EXPECT_EQ(result, center_buffer);
    EXPECT_EQ(std::string(result), std::string(c.pad, ' ') + text);
  }
}

TEST_F(OutputTest, CenterTextCutsPaddingAndTextToTheBuffer) {
  std::string text(150, 'q');
  char* result = center_text(300, "%s", text.c_str());  // pad 75
  // 75 spaces leave 199 - 75 = 124 places for the 150 letters. Below, the pad of (1000 - 3) / 2 =
  // 498 fills the buffer alone, so no text fits.
  EXPECT_EQ(std::string(result), std::string(75, ' ') + std::string(124, 'q'));
  result = center_text(1000, "abc");
  EXPECT_EQ(std::string(result), std::string(199, ' '));
}

}  // namespace

namespace {

// A full screen printed through the door over a real socket reaches the
// caller unchanged in one or two writes.
TEST(OutputSocketTest, FullScreenLeavesInOneOrTwoWrites) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  door_reset();
  console_init(80, 25);
  clock_use_fake(DOOR_T0);
  command_line = CommandLine{};
  command_line.link = LINK_SOCKET;
  command_line.socket_fd = sv[0];
  command_line.telnet = TELNET_OFF;
  door_ctl(255, CTL_LOCAL_OUTPUT);
  door_ctl(255, CTL_REMOTE_OUTPUT);
  door_ctl(255, CTL_ANSI);
  door_ctl(1, CTL_COM_PORT);
  fossil_init("HOLDDRAW.LOG");
  uint64_t writes = link_write_calls();
  std::string expected = "\x1b[H\x1b[J";
  door_cls();
  for (int y = 1; y <= 22; y++) {
    door_gotoxy(1, y);
    door_color(31 + y % 7);
    std::string line(79, static_cast<char>('A' + y));
    door_printf("%s", line.c_str());
    char move[16];
    snprintf(move, sizeof(move), "\x1b[%d;1H\x1b[%dm", y, 31 + y % 7);
    expected += move + line;
  }
  link_flush();
  // The screen is 1999 bytes: 6 for the clear, 145 for moves, 110 for colours and 1738 letters.
  // Nothing reads the other end before this point, so they must fit in the socket's buffer.
  EXPECT_LE(link_write_calls() - writes, 2u);
  std::string got;
  char buf[4096];
  // A stream socket may deliver the bytes in pieces, so reading goes on up to the expected length.
  // End of stream or an error stops the test instead of looping.
  while (got.size() < expected.size()) {
    ssize_t n = read(sv[1], buf, sizeof(buf));
    ASSERT_GT(n, 0);
    got.append(buf, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, expected);
  link_close();
  close(sv[1]);
  clock_use_real();
}

}  // namespace
