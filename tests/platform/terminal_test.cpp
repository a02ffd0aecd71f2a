// The sysop's terminal on a pty: raw mode set and given back on every way
// out, the cells drawn as UTF-8 with colours and only when changed, its
// keys decoded, and the choice of terminal with its size rule.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

// Everything the terminal has been sent, until it is quiet for quiet_ms.
std::string drain(int fd, int quiet_ms = 100) {
  // The quiet time starts again after each chunk, so a long draw is collected whole however many
  // reads it takes. A closed or failing descriptor ends the loop too, and what was gathered so far
  // is returned.
  std::string got;
  for (;;) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, quiet_ms) <= 0) break;
    char buf[65536];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// The cast keeps bytes above 127 from being sign-extended on their way to the console.
void put(const char* s) {
  for (; *s; ++s) console_putc(static_cast<uint8_t>(*s));
}

// Each test plays the terminal emulator on the master side, while the code under test opens the
// slave by its path. The fixture's own slave descriptor stays open throughout, so the modes can
// still be read after the terminal has been given back.
class Terminal : public testing::Test {
 protected:
  int master = -1, slave = -1;
  struct termios before;
  char path[128];

  void SetUp() override {
    command_line_reset();
    link_reset();
    clock_use_real();
    script_kbd_reset();
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    set_size(100, 30);
    tcgetattr(slave, &before);
    // The pty must start in line mode; were it raw already, comparing the modes before and after
    // would prove nothing.
    ASSERT_TRUE(before.c_lflag & ICANON);
    ASSERT_EQ(ptsname_r(master, path, sizeof path), 0);
  }
  void TearDown() override {
    // Restoring comes before the closes, while the pty still exists to take its old modes back.
    terminal_restore();
    link_reset();
    if (master >= 0) close(master);
    close(slave);
  }
  // A size set on the master is the one the slave side reports, so this must run before the attach
  // that is to see it.
  void set_size(int w, int h) {
    struct winsize ws;
    std::memset(&ws, 0, sizeof ws);
    ws.ws_col = static_cast<unsigned short>(w);
    ws.ws_row = static_cast<unsigned short>(h);
    ioctl(master, TIOCSWINSZ, &ws);
  }
  void attach() {
    char reason[200];
    ASSERT_EQ(terminal_attach(-1, path, reason, sizeof reason), 0) << reason;
  }
  // Only the local, input and output flag words are compared; the control flags and special
  // characters are not.
  void expect_restored() {
    struct termios after;
    tcgetattr(slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
  }
};

TEST_F(Terminal, AttachIsRawAndRestoreGivesItBack) {
  attach();
  EXPECT_EQ(terminal_attached(), 1);
  EXPECT_EQ(console_width(), 100);
  EXPECT_EQ(console_height(), 30);
  struct termios during;
  tcgetattr(slave, &during);
  EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(during.c_iflag & (ICRNL | IXON));
  terminal_restore();
  EXPECT_EQ(terminal_attached(), 0);
  expect_restored();
  terminal_restore();  // a second call does nothing
  expect_restored();
}

TEST_F(Terminal, DrawsGlyphsAndColoursOnlyWhenChanged) {
  attach();
  // Whatever the attach itself sent is thrown away, so that the next drain holds only what
  // console_present wrote.
  drain(master);
  console_set_fg(12);  // light red
  console_set_bg(1);   // blue
  console_gotoxy(3, 2);
  console_putc(3);
  console_putc(0xC4);
  console_putc('A');
  console_putc(0xB0);
  console_present();
  std::string first = drain(master);
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);  // a full first draw
  // Console colours count in PC order, the escapes in ANSI order: 12 is 8 + 4, bright red, hence
  // 91, and background 1 is blue, hence 44. The four bytes are code page 437 glyphs, and as
  // neighbours of one colour they share a single colour sequence.
  EXPECT_NE(first.find("\x1b[0;91;44m♥─A░"), std::string::npos) << first;
  EXPECT_NE(first.find("\x1b[0;37;40m"), std::string::npos);  // the blanks

  console_present();  // nothing changed: nothing is written
  EXPECT_EQ(drain(master, 50), "");

  console_gotoxy(10, 5);
  console_set_fg(2);
  console_set_bg(0);
  console_putc(0xDB);
  console_present();
  std::string second = drain(master);
  // console_gotoxy takes column then row, but the cursor escape puts the row first, so (10, 5)
  // appears as 5;10.
  EXPECT_NE(second.find("\x1b[5;10H\x1b[0;32;40m█"), std::string::npos)
      << second;
  EXPECT_LT(second.size(), 60u);  // one cell, not the screen
  EXPECT_EQ(second.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(second.rfind("\x1b[5;11H"), std::string::npos);  // the cursor
}

TEST_F(Terminal, BellIsRung) {
  attach();
  console_present();
  drain(master);
  console_putc(7);
  console_present();
  EXPECT_NE(drain(master).find('\a'), std::string::npos);
}

TEST_F(Terminal, KeysAreDecoded) {
  attach();
  // Seven bytes make four keys: the letter, ESC k for Alt-K, ESC [ D for the left arrow, and DEL,
  // which is reported as 8.
  ASSERT_EQ(write(master, "a\x1bk\x1b[D\x7f", 7), 7);
  EXPECT_EQ(wait_for_input(2000), 1);
  const uint16_t want[] = {'a', KEY_ALT_K, KEY_LEFT, 8};
  for (uint16_t w : want) {
    // The bytes may not arrive together, so each key gets up to 20 waits of 100 ms.
    for (int i = 0; i < 20 && !kbd_peek(); ++i) wait_for_input(100);
    ASSERT_EQ(kbd_peek(), 1);
    EXPECT_EQ(kbd_read(), w);
  }
  EXPECT_EQ(kbd_peek(), 0);
}

TEST_F(Terminal, LoneEscBecomesTheEscKey) {
  attach();
  ASSERT_EQ(write(master, "\x1b", 1), 1);
  int64_t start = clock_monotonic_ms();
  // A wait may return before the key is ready, since ESC could still begin a longer sequence;
  // hence the loop, bounded at two seconds.
  while (!kbd_peek() && clock_monotonic_ms() - start < 2000) {
    wait_for_input(2000);
  }
  ASSERT_EQ(kbd_peek(), 1);
  EXPECT_GE(clock_monotonic_ms() - start, KEY_ESC_TIMEOUT_MS - 5);
  EXPECT_EQ(kbd_read(), KEY_ESC);
}

TEST_F(Terminal, GoneTerminalTakesTheMirrorAway) {
  attach();
  close(master);
  // Stops TearDown from closing the same number twice.
  master = -1;
  put("still drawing");
  console_present();
  kbd_peek();
  EXPECT_EQ(terminal_attached(), 0);
}

TEST_F(Terminal, SysopConsoleChoice) {
  struct Case {
    const char* name;
    LinkKind link;
    int port;
    int named;
    int off;
    // The expected result: 0 is attached, 1 is no console, with the reason filled in. Further
    // down, 2 means too small and 3 a terminal that could not be opened.
    int want;
  } cases[] = {
      {"named terminal with a socket caller", LINK_SOCKET, 1, 1, 0, 0},
      {"named terminal with a stdio caller", LINK_STDIO, 1, 1, 0, 0},
      {"stdio caller, nothing named", LINK_STDIO, 1, 0, 0, 1},
      {"drop-file caller on stdio", LINK_AUTO, 2, 0, 0, 1},
      {"test script, nothing named", LINK_SCRIPT, 1, 0, 0, 1},
      {"test script, named", LINK_SCRIPT, 1, 1, 0, 0},
      {"turned off", LINK_SOCKET, 1, 1, 1, 1},
      {"turned off in local use", LINK_AUTO, 0, 1, 1, 1},
  };
  for (const Case& c : cases) {
    command_line_reset();
    command_line.link = c.link;
    if (c.named) std::strcpy(command_line.sysop_tty, path);
    command_line.no_sysop_console = static_cast<uint8_t>(c.off);
    char reason[200];
    EXPECT_EQ(sysop_console_open(c.port, reason, sizeof reason), c.want)
        << c.name << ": " << reason;
    EXPECT_EQ(terminal_attached(), c.want == 0 ? 1 : 0) << c.name;
    if (c.want != 0) {
      EXPECT_NE(reason[0], '\0') << c.name;
    }
    terminal_restore();
  }
  std::strcpy(command_line.sysop_tty, "/nonexistent/tty");
  // The last case left the console turned off, which would give 1 before the bad path was ever
  // tried.
  command_line.no_sysop_console = 0;
  char reason[200];
  EXPECT_EQ(sysop_console_open(1, reason, sizeof reason), 3);
  EXPECT_NE(std::string(reason).find("/nonexistent/tty"), std::string::npos);
}

TEST_F(Terminal, TooSmallIsRefusedAndSaidOnTheTerminalWithACaller) {
  set_size(79, 24);
  std::strcpy(command_line.sysop_tty, path);
  char reason[200];
  EXPECT_EQ(sysop_console_open(1, reason, sizeof reason), 2);
  EXPECT_EQ(terminal_attached(), 0);
  EXPECT_NE(std::string(reason).find("79 x 24"), std::string::npos) << reason;
  EXPECT_NE(std::string(reason).find("80 x 24"), std::string::npos) << reason;
  std::string said = drain(master);
  EXPECT_NE(said.find("80 x 24"), std::string::npos) << said;
  // The first newline is also the last character, so there is exactly one.
  EXPECT_EQ(said.find('\n'), said.size() - 1);  // one line
  expect_restored();

  // Now the width is just enough and the height one short, so each dimension is shown to be
  // checked on its own.
  set_size(80, 23);
  EXPECT_EQ(sysop_console_open(0, reason, sizeof reason), 2);
  EXPECT_EQ(drain(master, 50), "");  // local use: the error log says it

  set_size(80, 24);
  EXPECT_EQ(sysop_console_open(0, reason, sizeof reason), 0) << reason;
  EXPECT_EQ(console_width(), 80);
  EXPECT_EQ(console_height(), 24);
}

TEST_F(Terminal, LocalUseWithoutControllingTerminal) {
  pid_t pid = fork();
  if (pid == 0) {
    // This works only because a forked child is not a process group leader; in the test process
    // itself it would cut the runner off from its terminal.
    setsid();  // no controlling terminal any more
    char reason[200];
    _exit(sysop_console_open(0, reason, sizeof reason));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(Terminal, LocalUseTakesTheControllingTerminal) {
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int fd = open(path, O_RDWR);  // becomes the controlling terminal
    if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0) _exit(9);
    char reason[200];
    int rc = sysop_console_open(0, reason, sizeof reason);
    // Distinct codes tell failures apart: 9 is the setup, 10 a success that left nothing attached,
    // and 11 or more the refusal plus ten.
    _exit(rc == 0 && terminal_attached() ? 0 : 10 + rc);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Child processes that end with the terminal attached, in three ways.
int hook_pipe = -1;

TEST_F(Terminal, EveryWayOutRestoresTheTerminal) {
  struct Case {
    const char* name;
    int how;  // 0 platform_exit, 1 abort, 2 SIGTERM in local use, then
              // platform_exit, 3 exit()
    int want_code;
    int want_signal;
  } cases[] = {
      {"platform_exit", 0, 3, 0},
      {"fatal signal", 1, 0, SIGABRT},
      {"stop signal in local use", 2, 2, 0},
      {"exit() elsewhere", 3, 4, 0},
  };
  for (const Case& c : cases) {
    int hp[2];
    ASSERT_EQ(pipe(hp), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(hp[0]);
      // The hook is a plain function that can capture nothing, so the descriptor reaches it
      // through a global.
      hook_pipe = hp[1];
      platform_set_exit_hook([](int code) {
        char b = static_cast<char>('0' + code);
        if (write(hook_pipe, &b, 1) != 1) _exit(99);
      });
      signals_install();
      char reason[200];
      link_open(0, reason, sizeof reason);  // local use: no line
      if (terminal_attach(-1, path, reason, sizeof reason) != 0) _exit(98);
      put("bye");
      if (c.how == 0) platform_exit(3);
      if (c.how == 1) abort();
      if (c.how == 3) exit(4);
      // The handler must return here rather than end the process, or the exit code would not be 2.
      raise(SIGTERM);  // the door goes on to leave in order
      platform_exit(2);
    }
    // With the parent's write end closed, the read below gets end of file when the hook never ran;
    // left open, it would block forever.
    close(hp[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    char hook = 0;
    ssize_t got = read(hp[0], &hook, 1);
    close(hp[0]);
    if (c.want_signal) {
      EXPECT_TRUE(WIFSIGNALED(status)) << c.name << " " << status;
      if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), c.want_signal);
      }
      EXPECT_EQ(got, 0) << c.name;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << c.name;
      EXPECT_EQ(WEXITSTATUS(status), c.want_code) << c.name;
      // Only the two ways through platform_exit run the hook; a plain exit() restores the terminal
      // without it.
      EXPECT_EQ(got, c.how == 0 || c.how == 2 ? 1 : 0);
      if (c.how == 0 || c.how == 2) {
        EXPECT_EQ(hook, '0' + c.want_code);  // the hook saw the code
      }
    }
    expect_restored();
    std::string shown = drain(master);
    if (c.how == 0 || c.how == 2) {
      // The child never called console_present, so seeing the text shows that pending cells are
      // drawn on the way out.
      EXPECT_NE(shown.find("bye"), std::string::npos) << c.name;  // drawn
    }
    // Colours are reset and the cursor is made visible again, whichever way the child ended.
    EXPECT_NE(shown.find("\x1b[0m\x1b[?25h"), std::string::npos) << c.name;
  }
}

}  // namespace
