// A league month over the real mailer: a hub and two member BBSes in
// directories of their own on this machine, each with its own binkd on a
// loopback port picked at run time and a filebox per link.  Callers play
// the built door on both members; league-send, a mailer poll, league-toss
// at the hub, a poll, league-toss at the members; then each member's
// league screen and bulletins hold the other member's caller, and forged
// packets dropped into an inbound end in bad/ without touching any
// standings.  Every binkd runs under a time bound and is stopped here.
#include "league/league.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "league/league_systems.h"
#include "proof/proof.h"

namespace {

using league_test::Bbs;
using proof::connect_to;
using proof::free_port;
using recordtool_test::read_file;
using recordtool_test::run_tool;
using recordtool_test::ToolRun;
using recordtool_test::write_file;

const int64_t START = e2e::utc_time(2026, 3, 10, 12, 0, 0);
// The records tool on the doors' frozen calendar, so its month is theirs.
const std::string TOOL_CLOCK = league_test::frozen_clock("2026-03-10 12:00:00");
const char PASSWORD[] = "loopback-test";

std::string find_binkd() {
  std::string path = getenv("PATH") ? getenv("PATH") : "";
  path += ":/usr/sbin:/usr/local/sbin";
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find(':', at);
    if (end == std::string::npos) end = path.size();
    std::string candidate = path.substr(at, end - at) + "/binkd";
    if (end > at && access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return "";
}

std::string address(int system) {
  return "1:100/" + std::to_string(system) + "@fidonet";
}

// The mailer's configuration of bbs as the guide writes it: its own spool
// directories, its port, and a node line per link whose filebox is the
// league's outbound for it and whose inbound box is the league's inbound.
void write_binkd_config(const Bbs& bbs, int port,
                        const std::vector<std::pair<int, int>>& links) {
  for (const char* d : {"/outb", "/secure", "/insecure", "/binkd-tmp"})
    mkdir((bbs.dir + d).c_str(), 0775);
  std::string c;
  c += "domain fidonet " + bbs.dir + "/outb 1\n";
  c += "address " + address(bbs.number) + "\n";
  c += "sysname \"" + bbs.name + "\"\nsysop \"Sysop\"\nlocation \"Here\"\n";
  c += "nodeinfo 115200,TCP,BINKP\n";
  c += "log " + bbs.dir + "/binkd.log\nloglevel 4\nconlog 0\n";
  c += "iport " + std::to_string(port) + "\nbindaddr 127.0.0.1\n";
  c += "pid-file " + bbs.dir + "/binkd.pid\n";
  c += "inbound " + bbs.dir + "/secure\n";
  c += "inbound-nonsecure " + bbs.dir + "/insecure\n";
  c += "temp-inbound " + bbs.dir + "/binkd-tmp\n";
  c += "try 1\nhold 1\n";
  for (const auto& [system, system_port] : links) {
    mkdir(bbs.outbound_to(system).c_str(), 0775);
    c += "node " + address(system) +
         " 127.0.0.1:" + std::to_string(system_port) + " " + PASSWORD + " - " +
         bbs.outbound_to(system) + " " + bbs.inbound() + "\n";
  }
  write_file(bbs.dir + "/binkd.cfg", c);
}

// The hub's binkd answering calls, in a process group of its own under
// timeout(1), stopped (the whole group) when this ends.
class Mailer {
 public:
  Mailer(const std::string& binkd, const std::string& dir) {
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      std::string log = dir + "/binkd.out";
      FILE* out = std::freopen(log.c_str(), "w", stdout);
      if (out == nullptr || dup2(fileno(stdout), 2) < 0) _exit(97);
      execlp("timeout", "timeout", "-k", "5", "240", binkd.c_str(), "-s",
             (dir + "/binkd.cfg").c_str(), static_cast<char*>(nullptr));
      _exit(98);
    }
  }
  ~Mailer() { stop(); }
  Mailer(const Mailer&) = delete;
  Mailer& operator=(const Mailer&) = delete;
  // Ends the mailer and everything it started; true when nothing is left.
  bool stop() {
    if (pid_ <= 0) return true;
    kill(-pid_, SIGTERM);
    bool gone = false;
    for (int i = 0; i < 100 && !gone; i++) {
      gone = waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (!gone) usleep(50000);
    }
    if (!gone) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    // Nothing of the group may outlive it.
    bool group_gone = kill(-pid_, 0) != 0;
    for (int i = 0; i < 100 && !group_gone; i++) {
      usleep(50000);
      group_gone = kill(-pid_, 0) != 0;
    }
    pid_ = -1;
    return gone && group_gone;
  }
  bool running() const { return pid_ > 0 && kill(pid_, 0) == 0; }

 private:
  pid_t pid_ = -1;
};

bool accepts(int port) {
  int s = connect_to(port);
  if (s < 0) return false;
  close(s);
  return true;
}

// A member's poll of the hub: binkd calls, exchanges files and ends.
bool poll_hub(const std::string& binkd, const Bbs& bbs) {
  std::string cmd =
      "timeout -k 5 60 " + recordtool_test::shell_quote(binkd) + " -p -P " +
      address(1) + " " + recordtool_test::shell_quote(bbs.dir + "/binkd.cfg") +
      " >>" + recordtool_test::shell_quote(bbs.dir + "/poll.out") + " 2>&1";
  return std::system(cmd.c_str()) == 0;
}

std::vector<std::string> packets_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string n = e.path().filename().string();
    if (league_is_packet_name(n.c_str())) names.push_back(n);
  }
  return names;
}

// Waits (bounded) until dir holds count league packets.
bool packets_arrive(const std::string& dir, size_t count) {
  for (int i = 0; i < 200; i++) {
    if (packets_in(dir).size() >= count) return true;
    usleep(100000);
  }
  return false;
}

// A packet of kind claiming to come from system, signed by a key that is
// no member's, with a caller who never played.
std::string forged(int kind, int system) {
  LeagueDoc* d = new LeagueDoc;
  league_doc_clear(d, kind);
  std::snprintf(d->league, sizeof d->league, "TESTLG");
  d->system = static_cast<uint16_t>(system);
  d->year = 2026;
  d->month = 3;
  d->sequence = 999999999;
  LeagueEntry e{};
  e.system = static_cast<uint16_t>(system == 1 ? 2 : system);
  e.profit = 999;
  std::snprintf(e.name, sizeof e.name, "Forged Winner");
  std::snprintf(e.date, sizeof e.date, "12:00, 10th");
  d->best[d->best_count++] = e;
  static char bytes[LEAGUE_PACKET_MAX + 1];
  size_t n = league_write(d, bytes, sizeof bytes);
  delete d;
  uint8_t pub[LEAGUE_KEY_SIZE], seed[LEAGUE_KEY_SIZE],
      sig[LEAGUE_SIGNATURE_SIZE];
  league_keypair(pub, seed);
  league_sign(seed, reinterpret_cast<const uint8_t*>(bytes), n, sig);
  n = league_append_signature(bytes, n, sizeof bytes, sig);
  return std::string(bytes, n);
}

// The caller's screen rows as text.
std::string screen_text(const e2e::DoorRun& run) {
  std::string all;
  for (int r = 1; r <= 24; r++) all += run.screen().trimmed(r) + "\n";
  return all;
}

TEST(League, ThreeBbsesRunAMonthOverBinkd) {
  std::string binkd = find_binkd();
  if (binkd.empty())
    GTEST_SKIP() << "binkd is not installed (the Debian package binkd): the "
                    "league's mailer proof needs it";

  proof::TempDir hub_dir;
  e2e::DoorRun second(e2e::time_for_seed(START, 0x2222));
  e2e::DoorRun third(e2e::time_for_seed(START, 0x3333));
  ASSERT_FALSE(hub_dir.path().empty());
  const std::string league_file = hub_dir.file("league.def");
  Bbs hub{1, hub_dir.file("bbs"), "The Hub BBS"};
  Bbs members[2] = {{2, second.dir(), "Second BBS"},
                    {3, third.dir(), "Third BBS"}};
  e2e::DoorRun* runs[2] = {&second, &third};
  const char* callers[2] = {"Alpha", "Beta"};

  // The doors' own files, with the league's keys added; a key pair each.
  std::vector<std::string> lines;
  std::string line, why;
  ASSERT_TRUE(
      league_test::prepare(hub, league_file, true, &line, &why, TOOL_CLOCK))
      << why;
  lines.push_back(line);
  for (int m = 0; m < 2; m++) {
    e2e::DoorFiles files;
    files.first = callers[m];
    files.last = "Member";
    runs[m]->write_files(files);
    runs[m]->write_file("HOLDDRAW.CFG",
                        runs[m]->read_file("HOLDDRAW.CFG") + "DOOR_PATH " +
                            members[m].door() + "\n" +
                            league_test::league_keys(members[m], league_file));
    ASSERT_TRUE(league_test::prepare(members[m], league_file, false, &line,
                                     &why, TOOL_CLOCK))
        << why;
    lines.push_back(line);
  }
  write_file(league_file, league_test::definition_text(lines));

  int hub_port = free_port();
  ASSERT_GT(hub_port, 0);
  write_binkd_config(hub, hub_port, {{2, free_port()}, {3, free_port()}});
  for (const Bbs& m : members)
    write_binkd_config(m, free_port(), {{1, hub_port}});

  // A caller plays a session on each member.
  for (int m = 0; m < 2; m++) {
    ASSERT_TRUE(runs[m]->start({"HOLDDRAW.CFG"})) << m;
    ASSERT_TRUE(proof::play_one_hand_and_quit(*runs[m]))
        << runs[m]->stderr_text() << runs[m]->screen().dump();
    ASSERT_EQ(runs[m]->wait_exit(30000), 1);
    ToolRun sent = run_tool(members[m].dir,
                            {members[m].config(), "league-send"}, TOOL_CLOCK);
    ASSERT_EQ(sent.code, 0) << sent.err;
    ASSERT_EQ(packets_in(members[m].outbound_to(1)).size(), 1u);
  }

  Mailer mailer(binkd, hub.dir);
  bool up = false;
  for (int i = 0; i < 100 && !up; i++) {
    up = accepts(hub_port);
    if (!up) usleep(100000);
  }
  ASSERT_TRUE(up) << read_file(hub.dir + "/binkd.out")
                  << read_file(hub.dir + "/binkd.log");

  // The members' mailers call the hub: their scores go out.
  for (const Bbs& m : members) {
    ASSERT_TRUE(poll_hub(binkd, m))
        << read_file(m.dir + "/poll.out") << read_file(m.dir + "/binkd.log");
    EXPECT_TRUE(packets_in(m.outbound_to(1)).empty())
        << "the mailer sent and removed the packet";
  }
  ASSERT_TRUE(packets_arrive(hub.inbound(), 2))
      << read_file(hub.dir + "/binkd.log");
  // A forged packet lands in the hub's inbound beside them.
  write_file(hub.inbound() + "/S02ZZZZZ.HDL", forged(LEAGUE_SCORES, 2));
  ToolRun hub_toss =
      run_tool(hub.dir, {hub.config(), "league-toss"}, TOOL_CLOCK);
  ASSERT_EQ(hub_toss.code, 0) << hub_toss.err << hub_toss.out;
  EXPECT_TRUE(proof::file_exists(hub.bad() + "/S02ZZZZZ.HDL")) << hub_toss.err;
  EXPECT_TRUE(packets_in(hub.inbound()).empty());

  // The members call again and fetch the standings; a forged standings
  // packet waits in the second BBS's inbound.
  for (const Bbs& m : members) {
    ASSERT_TRUE(poll_hub(binkd, m)) << read_file(m.dir + "/poll.out");
    ASSERT_TRUE(packets_arrive(m.inbound(), 1))
        << read_file(m.dir + "/binkd.log");
  }
  write_file(members[0].inbound() + "/T02ZZZZZ.HDL",
             forged(LEAGUE_STANDINGS, 1));
  for (const Bbs& m : members) {
    ToolRun toss = run_tool(m.dir, {m.config(), "league-toss"}, TOOL_CLOCK);
    ASSERT_EQ(toss.code, 0) << toss.err << toss.out;
    EXPECT_TRUE(packets_in(m.inbound()).empty());
  }
  EXPECT_TRUE(proof::file_exists(members[0].bad() + "/T02ZZZZZ.HDL"));
  EXPECT_NE(read_file(members[0].door() + "/HOLDDRAW.LOG")
                .find("T02ZZZZZ.HDL refused (the signature is not system 1's)"),
            std::string::npos);
  EXPECT_TRUE(mailer.stop()) << "binkd left a process behind";

  // Each member's bulletins and league screen hold the other's caller.
  for (int m = 0; m < 2; m++) {
    const char* other = m == 0 ? "Beta Member" : "Alpha Member";
    const char* other_bbs = m == 0 ? "Third BBS" : "Second BBS";
    for (const char* b : {"/LEAGUE.ASC", "/LEAGUE.ANS", "/league.html"}) {
      std::string text = read_file(members[m].door() + b);
      EXPECT_NE(text.find(other), std::string::npos) << b << text;
      EXPECT_NE(text.find(other_bbs), std::string::npos) << b;
      EXPECT_EQ(text.find("Forged Winner"), std::string::npos) << b;
    }
    size_t before = runs[m]->mark();
    ASSERT_TRUE(runs[m]->start({"HOLDDRAW.CFG"}));
    ASSERT_TRUE(runs[m]->wait_output(proof::MENU_PROMPT, before, 20000))
        << runs[m]->stderr_text();
    EXPECT_NE(screen_text(*runs[m]).find("L : League Scores"),
              std::string::npos)
        << screen_text(*runs[m]);
    ASSERT_TRUE(runs[m]->send_wait("L", "Press Any Key To Continue"));
    std::string screen = screen_text(*runs[m]);
    EXPECT_NE(screen.find("HoldDraw V1.0 League: The Test League"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find(other), std::string::npos) << screen;
    EXPECT_NE(screen.find(other_bbs), std::string::npos) << screen;
    EXPECT_NE(screen.find(m == 0 ? "Alpha Member" : "Beta Member"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("Forged Winner"), std::string::npos) << screen;
    ASSERT_TRUE(runs[m]->send_wait("x", proof::MENU_PROMPT));
    runs[m]->send("QY");
    EXPECT_EQ(runs[m]->wait_exit(30000), 1);
  }
  std::string hub_record = read_file(hub.door() + "/HOLDDRAW.LEA");
  EXPECT_EQ(hub_record.find("Forged Winner"), std::string::npos);
  EXPECT_NE(hub_record.find("Alpha Member"), std::string::npos) << hub_record;
}

}  // namespace
