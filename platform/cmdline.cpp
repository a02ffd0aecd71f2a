// The door's command line: the configuration path, the choice of the
// caller's line and its protocol, the sysop's terminal, the caller's
// character set, the BBS files named over the configuration's (WWIV's
// chain.txt among them) and the
// deal's random source.  What the door does with them is for the other
// layers.
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

// Turns the program's arguments into settings in one global record. parse_command_line clears the
// record, finds each option in the options table and passes its name and value to apply, whose
// helpers check the value and store it. print_usage lists the same table, so a new option needs
// both a table entry and a branch in apply. Parsing ends at the first bad argument, and what was
// stored before it stays in the record.
CommandLine command_line;

namespace {

enum ValueKind : uint8_t { NO_VALUE = 0, VALUE };

struct OptionInfo {
  const char* name;
  ValueKind value;
  // Starts with its own space, since print_usage joins name and arg with nothing between them;
  // empty for an option without a value.
  const char* arg;   // shown in the usage
  const char* help;  // one line
};

// The first five entries must stay the line options: parse_command_line recognises them by their
// place when it words an error.
const OptionInfo options[] = {
    {"--stdio", NO_VALUE, "", "caller on standard input and output"},
    {"--socket", VALUE, " FD", "caller on an inherited connected socket"},
    {"--connect", VALUE, " HOST:PORT", "call back a BBS waiting on HOST:PORT"},
    {"--listen", VALUE, " [HOST:]PORT",
     "accept one caller on PORT (HOST 127.0.0.1)"},
    {"--serial", VALUE, " DEVICE", "caller on a serial line (modem)"},
    {"--telnet", VALUE, " on|off",
     "telnet on the line (on for --socket, --listen)"},
    {"--caller-charset", VALUE, " cp437|utf8",
     "caller's character set (default cp437)"},
    {"--sysop-tty", VALUE, " PATH", "show the local screen on terminal PATH"},
    {"--no-sysop-console", NO_VALUE, "", "no local screen"},
    {"--drop-file", VALUE, " PATH", "drop file (over DORINFO_FILE)"},
    {"--exit-file", VALUE, " PATH|NONE", "exit record (over EXITINFO_FILE)"},
    {"--moduser-file", VALUE, " PATH", "time change file (over MODUSER_FILE)"},
    {"--deal", VALUE, " secure|classic", "the deal's numbers (over DEAL)"},
    {"--wwiv-chain", VALUE, " PATH",
     "WWIV's chain.txt: the caller's user number"},
    {"--help", NO_VALUE, "", "show this help and exit"},
    {"--version", NO_VALUE, "", "show the version and exit"},
};

const size_t option_count = sizeof options / sizeof options[0];

// Copies text into a field of size n; 1 when it does not fit or is empty.
int copy_field(char* field, size_t n, const char* text) {
  // A field of n bytes takes at most n - 1 characters, as the terminator is copied along. A
  // refused text leaves the field as it was.
  size_t len = std::strlen(text);
  if (len == 0 || len >= n) return 1;
  std::memcpy(field, text, len + 1);
  return 0;
}

// A decimal number from lo to hi, digits only.
int parse_number(const char* text, long lo, long hi, int* out) {
  // Ten characters are enough for the largest bound in use, 2147483647. Longer text is refused
  // even if it merely has leading zeros, and a sign or a space fails the digit test below.
  if (*text == '\0' || std::strlen(text) > 10) return 1;
  long v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return 1;
    v = v * 10 + (*p - '0');
  }
  if (v < lo || v > hi) return 1;
  *out = static_cast<int>(v);
  return 0;
}

// HOST:PORT ("[v6]:PORT" too); with host_optional a lone PORT is taken.
int parse_endpoint(const char* text, int host_optional, long lo_port) {
  // The last colon is the one before the port, so an address with colons of its own still splits
  // rightly: [::1]:2323 gives host ::1, without the brackets, and port 2323.
  const char* colon = std::strrchr(text, ':');
  const char* port = text;
  command_line.host[0] = '\0';
  if (colon != nullptr) {
    const char* h = text;
    size_t hl = static_cast<size_t>(colon - text);
    if (hl >= 2 && h[0] == '[' && h[hl - 1] == ']') {
      ++h;
      hl -= 2;
    }
    // Measured after the brackets are gone, so []:23 counts as an empty host just as :23 does.
    // Both are refused even where the host may be left out; there the colon has to go too.
    if (hl == 0 || hl >= sizeof command_line.host) return 1;
    std::memcpy(command_line.host, h, hl);
    command_line.host[hl] = '\0';
    port = colon + 1;
  } else if (!host_optional) {
    return 1;
  }
  // A lone port leaves host empty, as cleared above. The lower bound differs by option: --listen
  // accepts port 0, --connect starts at 1.
  return parse_number(port, lo_port, 65535, &command_line.port);
}

// A value that must be one of two words: *out takes the word's setting;
// 1 for any other value.
template <typename Setting>
int one_of(const char* value, const char* word1, Setting setting1,
           const char* word2, Setting setting2, Setting* out) {
  // The words must match exactly, case included; for any other value *out keeps its setting.
  if (!std::strcmp(value, word1)) {
    *out = setting1;
  } else if (!std::strcmp(value, word2)) {
    *out = setting2;
  } else {
    return 1;
  }
  return 0;
}

int set_link(LinkKind kind) {
  // LINK_AUTO means that no line was chosen yet, so even the same option given twice is refused.
  if (command_line.link != LINK_AUTO) return 1;  // one line only
  command_line.link = kind;
  return 0;
}

// Applies one option; 1 when its value is bad.
int apply(const char* name, const char* value) {
  if (!std::strcmp(name, "--stdio")) return set_link(LINK_STDIO);
  if (!std::strcmp(name, "--socket")) {
    // set_link must come first: when it fails, || skips the value, so a second line option cannot
    // overwrite the first one's details. After --socket 5 --socket 7 the descriptor is still 5.
    return set_link(LINK_SOCKET) ||
           parse_number(value, 0, 2147483647L, &command_line.socket_fd);
  }
  if (!std::strcmp(name, "--connect")) {
    return set_link(LINK_CONNECT) || parse_endpoint(value, 0, 1);
  }
  if (!std::strcmp(name, "--listen")) {
    return set_link(LINK_LISTEN) || parse_endpoint(value, 1, 0);
  }
  if (!std::strcmp(name, "--serial")) {
    return set_link(LINK_SERIAL) ||
           copy_field(command_line.serial_device,
                      sizeof command_line.serial_device, value);
  }
  if (!std::strcmp(name, "--telnet")) {
    return one_of(value, "on", TELNET_ON, "off", TELNET_OFF,
                  &command_line.telnet);
  }
  if (!std::strcmp(name, "--caller-charset")) {
    return one_of(value, "cp437", CHARSET_CP437, "utf8", CHARSET_UTF8,
                  &command_line.charset);
  }
  if (!std::strcmp(name, "--sysop-tty")) {
    return copy_field(command_line.sysop_tty, sizeof command_line.sysop_tty,
                      value);
  }
  if (!std::strcmp(name, "--drop-file")) {
    return copy_field(command_line.drop_file, sizeof command_line.drop_file,
                      value);
  }
  if (!std::strcmp(name, "--exit-file")) {
    return copy_field(command_line.exit_file, sizeof command_line.exit_file,
                      value);
  }
  if (!std::strcmp(name, "--moduser-file")) {
    return copy_field(command_line.moduser_file,
                      sizeof command_line.moduser_file, value);
  }
  if (!std::strcmp(name, "--wwiv-chain")) {
    return copy_field(command_line.wwiv_chain, sizeof command_line.wwiv_chain,
                      value);
  }
  if (!std::strcmp(name, "--deal")) {
    return one_of(value, "classic", DEAL_CHOICE_CLASSIC, "secure",
                  DEAL_CHOICE_SECURE, &command_line.deal);
  }
  if (!std::strcmp(name, "--no-sysop-console")) {
    command_line.no_sysop_console = 1;
    return 0;
  }
  // Reached by an option that is in the table but has no branch above; the user would see it
  // reported as a bad value. --help and --version are dealt with before apply is called.
  return 1;
}

// Returns 1 so that the parser can return the call directly. Exit code 2 sets an error apart from
// --help and --version, which also stop the parser but leave the code at 0.
int fail(const char* what, const char* arg, int* exit_code) {
  std::fprintf(stderr, "holddraw: %s: %s\n", what, arg);
  print_usage(stderr);
  *exit_code = 2;
  return 1;
}

}  // namespace

void command_line_reset() {
  // Zeroing empties every path and the host, and an empty config_path is how the parser knows that
  // no configuration was named. The descriptor needs -1, since 0 is a valid one.
  std::memset(&command_line, 0, sizeof command_line);
  command_line.link = LINK_AUTO;
  command_line.socket_fd = -1;
  command_line.telnet = TELNET_DEFAULT;
  command_line.charset = CHARSET_CP437;
  command_line.deal = DEAL_FROM_CONFIG;
}

// An explicit on or off wins for any kind of line; without one, telnet is spoken on --socket and
// --listen lines alone.
int command_line_telnet(LinkKind kind) {
  if (command_line.telnet == TELNET_ON) return 1;
  if (command_line.telnet == TELNET_OFF) return 0;
  return kind == LINK_SOCKET || kind == LINK_LISTEN;
}

void print_usage(FILE* to) {
  std::fputs("usage: holddraw [CONFIG] [OPTIONS]\n", to);
  std::fputs(
      "  CONFIG                          configuration file "
      "(default HOLDDRAW.CFG)\n",
      to);
  for (size_t i = 0; i < option_count; ++i) {
    char left[48];
    std::snprintf(left, sizeof left, "%s%s", options[i].name, options[i].arg);
    // The column is padded to 31 characters; a longer left side would not be cut here but would
    // push its help text out of line.
    std::fprintf(to, "  %-31s %s\n", left, options[i].help);
  }
}

// Returns 0 when the door may go on, and 1 when it should end with *exit_code.
int parse_command_line(int argc, char** argv, int* exit_code) {
  command_line_reset();
  *exit_code = 0;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // A word with a single dash counts as plain too. Plain words after the first are passed over
    // without an error.
    if (std::strncmp(arg, "--", 2) != 0) {
      // The first plain word is the configuration; BBSes may add more.
      if (command_line.config_path[0] == '\0' &&
          copy_field(command_line.config_path, sizeof command_line.config_path,
                     arg) != 0) {
        return fail("configuration path too long", arg, exit_code);
      }
      continue;
    }
    char name[32];
    // Splits at the first equals sign, so the value may contain more of them: --drop-file=a=b
    // names the file a=b.
    const char* eq = std::strchr(arg, '=');
    size_t name_len =
        eq != nullptr ? static_cast<size_t>(eq - arg) : std::strlen(arg);
    const OptionInfo* opt = nullptr;
    // A name too long for the buffer cannot match an entry, so it skips the search and is reported
    // as unknown.
    if (name_len < sizeof name) {
      std::memcpy(name, arg, name_len);
      name[name_len] = '\0';
      for (size_t k = 0; k < option_count; ++k) {
        if (!std::strcmp(options[k].name, name)) opt = &options[k];
      }
    }
    if (opt == nullptr) return fail("unknown option", arg, exit_code);
    const char* value = "";
    if (opt->value == VALUE) {
      if (eq != nullptr) {
        value = eq + 1;
      } else if (i + 1 < argc) {
        // Takes the next argument whatever it looks like and steps past it, so the loop does not
        // read it again. The form --drop-file= gives an empty value instead, which copy_field
        // refuses.
        value = argv[++i];
      } else {
        return fail("missing value", arg, exit_code);
      }
    } else if (eq != nullptr) {
      return fail("takes no value", arg, exit_code);
    }
    // Acts as soon as it is reached: later arguments are not looked at, while an error in an
    // earlier one has already ended the parse.
    if (!std::strcmp(name, "--help")) {
      print_usage(stdout);
      return 1;
    }
    if (!std::strcmp(name, "--version")) {
      std::fputs("holddraw " HOLDDRAW_VERSION "\n", stdout);
      return 1;
    }
    if (apply(name, value) != 0) {
      // apply returns a bare 1, so a bad value and a second line option share one message. arg is
      // the option as typed, so a value given as a separate word is not shown.
      return fail(command_line.link != LINK_AUTO &&
                          (opt == &options[0] || opt == &options[1] ||
                           opt == &options[2] || opt == &options[3] ||
                           opt == &options[4])
                      ? "bad or second line option"
                      : "bad value",
                  arg, exit_code);
    }
  }
  return 0;
}
