// The door's command line: what each option sets, and the bad ones that
// end with the usage and exit code 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// Runs parse_command_line on a list of words and checks its return value, the exit code, both
// output streams and the global command_line it fills. A return of 0 means the door goes on with
// those settings. A return of 1 means it should end, with exit code 0 after help or version and 2
// after a bad line. As command_line is shared by all the tests, the checks for empty or default
// fields also show that nothing stays behind from an earlier parse.
struct Parsed {
  int rc;
  int exit_code;
  std::string out, err;
};

// argv points into the strings of args, so args must not change once the pointers are taken. The
// closing null pointer follows the form main receives and is not counted in argc.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "holddraw");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Parsed p;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // -1 is neither of the codes the tests expect, so a parse that ends without setting the exit
  // code is noticed.
  p.exit_code = -1;
  p.rc = parse_command_line(static_cast<int>(args.size()), argv.data(),
                            &p.exit_code);
  // Both captures end before the return, so that failure messages from the calling test are
  // printed and not swallowed.
  p.out = testing::internal::GetCapturedStdout();
  p.err = testing::internal::GetCapturedStderr();
  return p;
}

TEST(CommandLine, Defaults) {
  Parsed p = parse({});
  EXPECT_EQ(p.rc, 0);
  EXPECT_EQ(command_line.config_path[0], '\0');
  EXPECT_EQ(command_line.link, LINK_AUTO);
  EXPECT_EQ(command_line.telnet, TELNET_DEFAULT);
  EXPECT_EQ(command_line.charset, CHARSET_CP437);
  EXPECT_EQ(command_line.no_sysop_console, 0);
  EXPECT_EQ(command_line.sysop_tty[0], '\0');
  EXPECT_EQ(command_line.deal, DEAL_FROM_CONFIG);
}

TEST(CommandLine, GoodLines) {
  // The first plain word is the config path, and further words after it are accepted without
  // effect, even one like -x. An IPv6 host loses its brackets, and a listen line may leave out the
  // host or ask for port 0.
  struct Case {
    std::vector<std::string> args;
    const char* config;
    LinkKind link;
    int fd;
    const char* host;
    int port;
  } cases[] = {
      {{"NODE1.CFG"}, "NODE1.CFG", LINK_AUTO, -1, "", 0},
      {{"A.CFG", "extra", "-x", "words"}, "A.CFG", LINK_AUTO, -1, "", 0},
      {{"--stdio", "B.CFG"}, "B.CFG", LINK_STDIO, -1, "", 0},
      {{"--socket", "0"}, "", LINK_SOCKET, 0, "", 0},
      {{"--socket=17"}, "", LINK_SOCKET, 17, "", 0},
      {{"--connect", "127.0.0.1:2323"},
       "",
       LINK_CONNECT,
       -1,
       "127.0.0.1",
       2323},
      {{"--connect=[::1]:23"}, "", LINK_CONNECT, -1, "::1", 23},
      {{"--listen", "2300"}, "", LINK_LISTEN, -1, "", 2300},
      {{"--listen=0.0.0.0:23"}, "", LINK_LISTEN, -1, "0.0.0.0", 23},
      {{"--listen", "localhost:0"}, "", LINK_LISTEN, -1, "localhost", 0},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.args);
    ASSERT_EQ(p.rc, 0) << c.args[0] << ": " << p.err;
    EXPECT_EQ(p.err, "");
    EXPECT_STREQ(command_line.config_path, c.config) << c.args[0];
    EXPECT_EQ(command_line.link, c.link) << c.args[0];
    // The descriptor is compared for socket lines only; the -1 in the other rows just fills the
    // column.
    if (c.link == LINK_SOCKET) {
      EXPECT_EQ(command_line.socket_fd, c.fd);
    }
    // Rows without a host expect an empty one, even right after a row that set it.
    EXPECT_STREQ(command_line.host, c.host) << c.args[0];
    EXPECT_EQ(command_line.port, c.port) << c.args[0];
  }
}

TEST(CommandLine, OtherOptions) {
  // Mixes the two ways to give a value, as the next word or after an equals sign, and puts an
  // option behind the config path to show that it is still read.
  Parsed p = parse({"--serial", "/dev/ttyS1", "--telnet=on", "--caller-charset",
                    "utf8", "--sysop-tty=/dev/pts/9", "--no-sysop-console",
                    "X.CFG", "--deal", "classic"});
  ASSERT_EQ(p.rc, 0) << p.err;
  EXPECT_EQ(command_line.link, LINK_SERIAL);
  EXPECT_STREQ(command_line.serial_device, "/dev/ttyS1");
  EXPECT_EQ(command_line.telnet, TELNET_ON);
  EXPECT_EQ(command_line.charset, CHARSET_UTF8);
  EXPECT_STREQ(command_line.sysop_tty, "/dev/pts/9");
  EXPECT_EQ(command_line.no_sysop_console, 1);
  EXPECT_STREQ(command_line.config_path, "X.CFG");
  EXPECT_EQ(command_line.deal, DEAL_CHOICE_CLASSIC);
  EXPECT_STREQ(command_line.drop_file, "");
  EXPECT_STREQ(command_line.exit_file, "");
  EXPECT_STREQ(command_line.moduser_file, "");
  // NONE is kept as written at this stage, like any other file name.
  p = parse({"--drop-file", "/n1/door32.sys", "--exit-file=NONE",
             "--moduser-file", "/n1/MODUSER.DAT", "--stdio"});
  ASSERT_EQ(p.rc, 0) << p.err;
  EXPECT_STREQ(command_line.drop_file, "/n1/door32.sys");
  EXPECT_STREQ(command_line.exit_file, "NONE");
  EXPECT_STREQ(command_line.moduser_file, "/n1/MODUSER.DAT");
  EXPECT_EQ(command_line.link, LINK_STDIO);
  // Takes the other value of each two-way option, so a parser that ignored the word could not pass
  // both lines.
  p = parse({"--telnet", "off", "--caller-charset=cp437", "--deal=secure"});
  ASSERT_EQ(p.rc, 0);
  EXPECT_EQ(command_line.telnet, TELNET_OFF);
  EXPECT_EQ(command_line.charset, CHARSET_CP437);
  EXPECT_EQ(command_line.deal, DEAL_CHOICE_SECURE);
}

TEST(CommandLine, BadLines) {
  // Covers unknown names, missing or empty values, a value on an option that takes none, wrong
  // letter case, two links on one line, and texts too long to store. Ports for connect run from 1
  // to 65535, so h:0 is refused here although listen accepts port 0.
  const std::vector<std::string> cases[] = {
      {"--bogus"},
      {"--"},
      {"A.CFG", "--Stdio"},
      {"--socket"},
      {"--socket", "x"},
      {"--socket", "-1"},
      {"--socket=99999999999"},
      {"--connect", "2323"},
      {"--connect", "host:"},
      {"--connect", ":23"},
      {"--connect", "h:0"},
      {"--connect", "h:65536"},
      {"--listen", "h:2x"},
      {"--telnet", "yes"},
      {"--telnet"},
      {"--caller-charset", "latin1"},
      {"--deal", "Classic"},
      {"--deal"},
      {"--sysop-tty="},
      {"--serial"},
      {"--stdio=1"},
      {"--help=me"},
      {"--stdio", "--socket", "3"},
      {"--listen", "23", "--connect", "h:23"},
      {"--sysop-tty", std::string(300, 'p')},
      {"--drop-file"},
      {"--exit-file="},
      {"--moduser-file", std::string(256, 'm')},
  };
  for (const auto& args : cases) {
    Parsed p = parse(args);
    EXPECT_EQ(p.rc, 1) << args[0];
    EXPECT_EQ(p.exit_code, 2) << args[0];
    EXPECT_NE(p.err.find("usage: holddraw [CONFIG] [OPTIONS]"),
              std::string::npos)
        << args[0];
    // The usage after a mistake belongs on the error stream alone; help that was asked for goes to
    // standard output.
    EXPECT_EQ(p.out, "") << args[0];
  }
}

TEST(CommandLine, HelpListsEveryOptionOnItsOwnLine) {
  // Help ends the parse where it stands, so the bad option behind it is never reported and the
  // exit code stays 0.
  Parsed p = parse({"A.CFG", "--help", "--bogus"});
  EXPECT_EQ(p.rc, 1);
  EXPECT_EQ(p.exit_code, 0);
  EXPECT_EQ(p.err, "");
  const char* names[] = {
      "--stdio",          "--socket",    "--connect",
      "--listen",         "--serial",    "--telnet",
      "--caller-charset", "--sysop-tty", "--no-sysop-console",
      "--drop-file",      "--exit-file", "--moduser-file",
      "--deal",           "--help",      "--version"};
  for (const char* n : names) {
    // The line break and two spaces tie the match to the start of a line, so an option merely
    // mentioned in another one's description does not count.
    size_t at = p.out.find(std::string("\n  ") + n);
    ASSERT_NE(at, std::string::npos) << n;
    size_t end = p.out.find('\n', at + 1);
    // at is the line break before the text, so the difference is the line's length plus one: 81
    // means 80 columns.
    EXPECT_LE(end - at, 81u) << n;  // one line, fits 80 columns
  }
}

TEST(CommandLine, Version) {
  Parsed p = parse({"--version"});
  EXPECT_EQ(p.rc, 1);
  EXPECT_EQ(p.exit_code, 0);
  EXPECT_EQ(p.out, "holddraw " HOLDDRAW_VERSION "\n");
}

TEST(CommandLine, TelnetDefaultsByLine) {
  // Without an explicit choice telnet is on for socket and listen links and off for stdio, connect
  // and serial. An explicit on or off wins over the kind of link.
  struct Case {
    TelnetMode mode;
    LinkKind kind;
    int on;
  } cases[] = {
      {TELNET_DEFAULT, LINK_SOCKET, 1}, {TELNET_DEFAULT, LINK_LISTEN, 1},
      {TELNET_DEFAULT, LINK_STDIO, 0},  {TELNET_DEFAULT, LINK_CONNECT, 0},
      {TELNET_DEFAULT, LINK_SERIAL, 0}, {TELNET_ON, LINK_STDIO, 1},
      {TELNET_OFF, LINK_SOCKET, 0},
  };
  for (const Case& c : cases) {
    // The reset clears what earlier tests left in the global, so only the mode set next and the
    // kind passed in decide the answer.
    command_line_reset();
    command_line.telnet = c.mode;
    EXPECT_EQ(command_line_telnet(c.kind), c.on) << int(c.mode) << int(c.kind);
  }
}

}  // namespace
