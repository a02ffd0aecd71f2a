// Hostile callers: bytes that name no key (NULs, 0xFF, control bytes,
// high bytes, ANSI sequences without their letters) by the megabyte and
// as fast as the line takes them, telnet commands and subnegotiations,
// also unterminated or longer than any buffer, a digit run where the wager is
// typed, and random bytes of every kind.  The door must not crash, hang or
// grow, must send nothing for keys it ignores, and must still answer the next
// real key. A caller whose name carries escape bytes never puts them on another
// caller's screen or in a bulletin.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <random>

#include "proof/proof.h"

namespace {

using e2e::DoorRun;

const int64_t BASE = e2e::utc_time(2026, 3, 10, 12, 0, 0);

long rss_kb(pid_t pid) {
  std::string status = proof::slurp("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("VmRSS:");
  return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}

// Bytes no screen of the door takes as a key: no letters, digits, space,
// CR, LF or backspace.
std::string noise(std::mt19937& random, size_t n) {
  static const std::string pieces[] = {std::string(1, '\0'),
                                       "\xff",
                                       "\x1b[",
                                       "\x1b[;",
                                       "\x1b]",
                                       ";;\x07",
                                       "\x7f",
                                       "\x01\x02\x03\x04\x05\x06\x07",
                                       "\x1b",
                                       "\x9b",
                                       "~!@#$%^&*()_",
                                       "\x0c\x0e\x0f\x1a\x1c\x1d\x1e\x1f",
                                       "\xe9\xfe\xc3\x80",
                                       "[];',./<>?"};
  std::string out;
  while (out.size() < n) {
    const std::string& p =
        pieces[random() % (sizeof pieces / sizeof pieces[0])];
    out += p;
  }
  out.resize(n);
  return out;
}

// Ends any escape sequence the noise left open (its final byte, taken by
// no screen), so the key after it is read as a key.
const char NOISE_END[] = "~";

// Feeds bytes as fast as the door takes them; the bytes per second.
double flood(DoorRun& run, const std::string& bytes) {
  auto start = std::chrono::steady_clock::now();
  const size_t chunk = 4096;
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    run.send(bytes.substr(at, chunk));
    run.drain();  // what the door said, so its writes never block
  }
  double s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  return static_cast<double>(bytes.size()) / (s > 0 ? s : 1e-9);
}

TEST(Hostile, IgnoredBytesByTheMegabyteChangeNothing) {
  const size_t bytes = static_cast<size_t>(1) << (20 + (proof::scale() > 1));
  std::mt19937 random(7);
  struct Place {
    const char* name;
    const char* keys;   // from the menu
    const char* ready;  // the prompt then waiting
  } places[] = {
      {"menu", "", proof::MENU_PROMPT},
      {"session", "P", proof::SESSION_PROMPT},
      {"hold loop", "PP", proof::HOLD_PROMPT},
  };
  size_t fed = 0;
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    DoorRun run(BASE);
    run.write_files(e2e::DoorFiles{});
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
    ASSERT_TRUE(run.wait_output(proof::MENU_PROMPT, 0));
    for (const char* k = p.keys; *k; k++)
      ASSERT_TRUE(run.send_wait(std::string(1, *k),
                                k[1] ? proof::SESSION_PROMPT : p.ready));
    pid_t pid = run.pid();
    ASSERT_GT(pid, 0);
    // Keys with a known answer that leave the door where it stood: after
    // the noise, everything the door sends must be just their answer.
    const bool hold = p.ready == proof::HOLD_PROMPT;
    const DoorRun::Probe probe =
        hold ? DoorRun::Probe{{"1", p.ready}, {"1", p.ready}}
             : DoorRun::Probe{{"T", "Press Any Key To Continue"},
                              {"x", p.ready}};
    // A first round lets the door's buffers reach their size.
    flood(run, noise(random, 64 * 1024) + NOISE_END);
    const std::string quiet = run.answers(probe);
    ASSERT_NE(quiet, "") << run.screen().dump();
    long before = rss_kb(pid);
    size_t mark = run.mark();
    double rate = flood(run, noise(random, bytes) + NOISE_END);
    fed += bytes + 64 * 1024;
    // The next real keys are still taken, after all of the noise.
    ASSERT_EQ(run.answers(probe, 30000), quiet) << run.screen().dump();
    EXPECT_EQ(run.output().substr(mark), quiet)
        << "the ignored bytes drew something";
    long after = rss_kb(pid);
    EXPECT_LT(after - before, 2048) << "kB grown over the flood";
    std::printf(
        "[ figures  ] %s: %zu ignored bytes at %.0f bytes/s, rss %ld "
        "-> %ld kB\n",
        p.name, bytes, rate, before, after);
    run.send("QQY");
    run.hang_up();
    EXPECT_EQ(run.wait_exit(10000), 1);
  }
  std::printf("[ figures  ] bytes fed %zu\n", fed);
}

TEST(Hostile, TelnetCommandsAndLongSubnegotiationsOnASocket) {
  DoorRun run(BASE);
  run.write_files(e2e::DoorFiles{});
  run.caller_on_socket(5);
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG", "--socket", "5"}));
  ASSERT_TRUE(run.wait_output(proof::MENU_PROMPT, 0)) << run.stderr_text();
  // The top scores screen's answer, alone, is the marker after the flood.
  const std::string scores = run.answer("T", "Press Any Key");
  ASSERT_FALSE(scores.empty());
  ASSERT_FALSE(run.answer("x", proof::MENU_PROMPT).empty());
  std::string cmds;
  for (int i = 0; i < 2000; i++) {
    uint8_t opt = static_cast<uint8_t>(i * 7);
    const uint8_t verb[] = {0xfb, 0xfc, 0xfd, 0xfe};
    cmds += std::string("\xff") + static_cast<char>(verb[i % 4]) +
            static_cast<char>(opt);
    cmds += std::string("\xff\xfa\x18\x00xterm\xff\xf0", 11);  // whole
    cmds += "\xff\xf1\xff\xf9";                                // NOP, GA
    if (i % 100 == 0)
      cmds += std::string("\xff\xfa\x1f") + std::string(3000, '!');
  }
  size_t mark = run.mark();
  run.send(cmds);
  ASSERT_TRUE(run.send_wait("T", "Press Any Key", 10000))
      << run.screen().dump();
  // Before the marker's answer the door may refuse options (IAC and two
  // bytes each); nothing else.
  std::string sent = run.output().substr(mark);
  size_t end = sent.rfind("Press Any Key") + std::strlen("Press Any Key");
  ASSERT_GE(end, scores.size());
  ASSERT_EQ(sent.substr(end - scores.size(), scores.size()), scores);
  std::string before = sent.substr(0, end - scores.size());
  ASSERT_EQ(before.size() % 3, 0u);
  for (size_t i = 0; i < before.size(); i += 3)
    ASSERT_EQ(static_cast<uint8_t>(before[i]), 0xff) << "at " << i;
  ASSERT_FALSE(run.answer("x", proof::MENU_PROMPT).empty());
  // A subnegotiation of 1100 bytes ending in what would be the keys that
  // quit: discarded whole up to its IAC SE, so the door is still at its
  // menu and answers the next key.
  const std::string long_sb =
      std::string("\xff\xfa\x1f") + std::string(1098, '!') + "QY" + "\xff\xf0";
  run.send(long_sb);
  ASSERT_TRUE(run.send_wait("T", "Press Any Key", 10000))
      << run.screen().dump();
  std::printf("[ figures  ] telnet bytes fed %zu\n",
              cmds.size() + long_sb.size());
  run.send("xQY");
  EXPECT_EQ(run.wait_exit(10000), 1);
}

TEST(Hostile, DigitRunAtTheWagerKeepsTheWagerInBounds) {
  DoorRun run(BASE);
  run.write_files(e2e::DoorFiles{});
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
  ASSERT_TRUE(run.wait_output(proof::MENU_PROMPT, 0));
  ASSERT_TRUE(run.send_wait("P", proof::SESSION_PROMPT));
  const std::string runs[] = {std::string(200000, '9'),
                              std::string(5000, '0') + "7", "4294967303", "-3"};
  for (const std::string& digits : runs) {
    SCOPED_TRACE(digits.substr(0, 12));
    ASSERT_TRUE(run.send_wait("C", "Amount to Wager"));
    ASSERT_TRUE(run.send_wait(digits + "\r", proof::SESSION_PROMPT, 30000));
    std::string wager = run.screen().span(19, 47, 48);
    int w = std::atoi(wager.c_str());
    EXPECT_GE(w, 1);
    EXPECT_LE(w, 10);
  }
  ASSERT_TRUE(run.send_wait("P", proof::HOLD_PROMPT));
  ASSERT_TRUE(run.send_wait("D", proof::SESSION_PROMPT));
  run.send("QxQY");
  EXPECT_EQ(run.wait_exit(10000), 1);
}

TEST(Hostile, RandomBytesOfEveryKindNeitherCrashNorHang) {
  std::mt19937 random(20261222);
  const int runs = 4 * proof::scale();
  size_t fed = 0;
  for (int r = 0; r < runs; r++) {
    DoorRun run(BASE + r);
    e2e::DoorFiles files;
    files.event_in = 1400;
    run.write_files(files);
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
    ASSERT_TRUE(run.wait_output(proof::MENU_PROMPT, 0));
    pid_t pid = run.pid();
    // Any byte but Q, so the caller wanders through every screen without
    // leaving; in bursts, with the door answering in between.
    for (int burst = 0; burst < 40; burst++) {
      std::string bytes(1 + random() % 400, '\0');
      for (char& c : bytes) {
        do c = static_cast<char>(random() & 0xff);
        while (c == 'q' || c == 'Q');
      }
      run.send(bytes);
      fed += bytes.size();
      run.drain();
    }
    ASSERT_EQ(kill(pid, 0), 0) << "the door died: " << run.stderr_text();
    // Still alive and attending to its line: a hang-up ends it.
    run.hang_up();
    EXPECT_EQ(run.wait_exit(10000), 1) << run.screen().dump();
    std::string rec = run.read_file("EXITINFO.BBS");
    EXPECT_EQ(rec.size(), static_cast<size_t>(e2e::EXIT_V1_SIZE));
    if (run.exists("HOLDDRAW.DAT")) {
      GameData d;
      EXPECT_TRUE(proof::read_record(run.path("HOLDDRAW.DAT"), &d));
    }
    EXPECT_FALSE(run.exists("HOLDDRAW.LOG")) << run.read_file("HOLDDRAW.LOG");
  }
  std::printf("[ figures  ] random runs %d, bytes fed %zu\n", runs, fed);
}

TEST(Hostile, EscapeBytesInANameReachNoOtherScreenNorBulletin) {
  proof::TempDir shared;
  const std::string evil_first = "Evil\x1b[2J\x1b]0;owned\x07";
  const std::string evil_last = "\x1b[31mRed\x1b[0m\x1b[5n";
  {
    DoorRun run(BASE);
    e2e::DoorFiles files;
    files.first = evil_first;
    files.last = evil_last;
    run.write_files(files);
    run.write_file("HOLDDRAW.CFG", proof::node_config(shared.path(), 1, 10));
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
    ASSERT_TRUE(proof::play_one_hand_and_quit(run)) << run.stderr_text();
    ASSERT_EQ(run.wait_exit(), 1);
  }
  // Another caller looks at the scores and statistics.
  DoorRun other(BASE + 60);
  other.write_files(e2e::DoorFiles{});
  other.write_file("HOLDDRAW.CFG", proof::node_config(shared.path(), 1, 10));
  ASSERT_TRUE(other.start({"HOLDDRAW.CFG"}, DoorRun::SYSOP_NONE, false));
  ASSERT_TRUE(other.wait_output(proof::MENU_PROMPT, 0));
  ASSERT_TRUE(other.send_wait("S", "Press Any Key"));
  ASSERT_TRUE(other.send_wait("x", proof::MENU_PROMPT));
  ASSERT_TRUE(other.send_wait("T", "Press Any Key"));
  ASSERT_TRUE(other.send_wait("x", proof::MENU_PROMPT));
  other.send("QY");
  ASSERT_EQ(other.wait_exit(), 1);

  struct Seen {
    const char* where;
    std::string bytes;
  } seen[] = {{"the other caller's screen", other.output()},
              {"the plain bulletin", proof::slurp(shared.file("HOLDDRAW.ASC"))},
              {"the ANSI bulletin", proof::slurp(shared.file("HOLDDRAW.ANS"))}};
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.where);
    size_t at = s.bytes.find("Evil");
    ASSERT_NE(at, std::string::npos) << "the name is not shown at all";
    for (; at != std::string::npos; at = s.bytes.find("Evil", at + 1)) {
      std::string shown = s.bytes.substr(at, 40);
      EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
      EXPECT_EQ(shown.find('\x07'), std::string::npos) << shown;
    }
    EXPECT_EQ(s.bytes.find("\x1b]"), std::string::npos);
  }
  EXPECT_EQ(seen[1].bytes.find('\x1b'), std::string::npos)
      << "escape bytes in the plain bulletin";
}

}  // namespace
