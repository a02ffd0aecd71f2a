// holddraw-records' league commands on real directories: a hub and two
// members send, toss and take the standings back (files carried by hand
// here; the mailer's proof is in proof/), fake-mode sessions stay home, and
// every forged, tampered, replayed, stale, truncated, oversized or strange
// file in an inbound is moved to bad/ with its reason logged while the
// league record stays as it was.  Keys that others may read are refused.
#include "league/league.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bbs/bbs.h"
#include "league/league_systems.h"
#include "proof/proof.h"

namespace {

using league_test::Bbs;
using records_test::dir_files;
using recordtool_test::read_file;
using recordtool_test::run_tool;
using recordtool_test::ToolRun;
using recordtool_test::write_file;

namespace fs = std::filesystem;

// A record of this month (UTC, as the tool runs) with the fixture's
// callers, their names given a prefix so each BBS's are told apart.
GameData month_record(const std::string& prefix, time_t now = time(nullptr)) {
  GameData d = recordtool_test::fixture_record();
  struct tm t;
  gmtime_r(&now, &t);
  d.stamp_time = static_cast<int32_t>(now);
  d.table_month = static_cast<int16_t>(t.tm_mon);
  for (int i = 0; i < SCORE_SLOTS; i++) {
    for (char* name : {d.top_name[i], d.worst_name[i]}) {
      if (name[0] == 0 || (name[0] == 'F' && name[1] == '-')) continue;
      std::string renamed = prefix + name;
      recordtool_test::set_text(name, SCORE_NAME_SIZE, renamed.c_str());
    }
  }
  return d;
}

// Moves every file of from into to, as the mailer would.
void carry(const std::string& from, const std::string& to) {
  for (const std::string& n : dir_files(from))
    fs::rename(from + "/" + n, to + "/" + n);
}

class LeagueTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    bbs_ = {{1, root_.file("hub"), "The Hub BBS"},
            {2, root_.file("second"), "Second BBS"},
            {3, root_.file("third"), "Third BBS"}};
    league_file_ = root_.file("league.def");
    std::vector<std::string> lines;
    for (const Bbs& b : bbs_) {
      std::string line, why;
      ASSERT_TRUE(league_test::prepare(b, league_file_, true, &line, &why))
          << why;
      lines.push_back(line);
    }
    write_file(league_file_, league_test::definition_text(lines));
    write_record(bbs_[1], month_record("Two "));
    write_record(bbs_[2], month_record("Three "));
  }

  void write_record(const Bbs& b, const GameData& d) {
    write_file(b.door() + "/HOLDDRAW.DAT",
               std::string(reinterpret_cast<const char*>(&d), sizeof d));
  }

  ToolRun tool(const Bbs& b, const char* command) {
    return run_tool(b.dir, {b.config(), command});
  }

  // Sends from both members and tosses at the hub.
  void month_at_the_hub() {
    for (int m : {1, 2}) {
      ToolRun sent = tool(bbs_[m], "league-send");
      ASSERT_EQ(sent.code, 0) << sent.err;
      carry(bbs_[m].outbound_to(1), bbs_[0].inbound());
    }
    ToolRun tossed = tool(bbs_[0], "league-toss");
    ASSERT_EQ(tossed.code, 0) << tossed.err << tossed.out;
  }

  // This system's secret seed, read as the tool reads it.
  void seed_of(const Bbs& b, uint8_t seed[LEAGUE_KEY_SIZE]) {
    settings_reset();
    std::snprintf(settings.door_path, sizeof settings.door_path, "%s/",
                  b.door().c_str());
    char why[1200];
    ASSERT_EQ(league_read_secret((b.dir + "/league.key").c_str(), seed, why,
                                 sizeof why),
              0)
        << why;
  }

  proof::TempDir root_;
  std::vector<Bbs> bbs_;
  std::string league_file_;
};

TEST_F(LeagueTool, AMonthGoesToTheHubAndTheStandingsComeBack) {
  month_at_the_hub();
  std::string hub = read_file(bbs_[0].door() + "/HOLDDRAW.LEA");
  EXPECT_NE(hub.find("Two Alice"), std::string::npos) << hub;
  EXPECT_NE(hub.find("Three Alice"), std::string::npos) << hub;
  // Fake-mode sessions never leave their BBS.
  EXPECT_EQ(hub.find("F-Cheat"), std::string::npos) << hub;
  EXPECT_TRUE(dir_files(bbs_[0].inbound()).empty());
  for (int m : {1, 2}) {
    int to = bbs_[m].number;
    std::vector<std::string> out = dir_files(bbs_[0].outbound_to(to));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(league_is_packet_name(out[0].c_str())) << out[0];
    EXPECT_EQ(out[0][0], 'T');
    EXPECT_LE(fs::file_size(bbs_[0].outbound_to(to) + "/" + out[0]),
              static_cast<uintmax_t>(LEAGUE_PACKET_MAX));
    carry(bbs_[0].outbound_to(to), bbs_[m].inbound());
    ToolRun tossed = tool(bbs_[m], "league-toss");
    ASSERT_EQ(tossed.code, 0) << tossed.err << tossed.out;
  }
  // Each member's record and bulletins hold the other member's callers,
  // named with their BBS.
  std::string second = read_file(bbs_[1].door() + "/HOLDDRAW.LEA");
  EXPECT_NE(second.find("Three Alice"), std::string::npos) << second;
  for (const char* b : {"/LEAGUE.ASC", "/LEAGUE.ANS", "/league.html"}) {
    std::string text = read_file(bbs_[1].door() + b);
    EXPECT_NE(text.find("Three Alice"), std::string::npos) << b << text;
    EXPECT_NE(text.find("Third BBS"), std::string::npos) << b;
    EXPECT_NE(text.find("The Test League"), std::string::npos) << b;
    EXPECT_EQ(text.find("F-Cheat"), std::string::npos) << b;
  }
  EXPECT_NE(read_file(bbs_[2].door() + "/LEAGUE.ASC").find("Two Alice"),
            std::string::npos);
  EXPECT_EQ(read_file(bbs_[1].door() + "/LEAGUE.ASC").find('\x1b'),
            std::string::npos);
}

TEST_F(LeagueTool, AReadErrorInTheLeagueFileIsItsErrorNotItsEnd) {
  // The disk fails part-way through the league's definition: the tool
  // says so and sends nothing, instead of reading a cut definition.
  const std::string env =
      std::string("LD_PRELOAD=") + HOLDDRAW_READ_FAILS +
      " HOLDDRAW_READ_FAIL_FILE=league.def HOLDDRAW_READ_FAIL_AFTER=40"
      " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\"";
  ToolRun sent = run_tool(bbs_[1].dir, {bbs_[1].config(), "league-send"}, env);
  EXPECT_EQ(sent.code, 1) << sent.out;
  EXPECT_NE(sent.err.find("league.def: Input/output error"), std::string::npos)
      << sent.err;
  EXPECT_TRUE(dir_files(bbs_[1].outbound_to(1)).empty());
  // The same file read whole is taken.
  ToolRun again = tool(bbs_[1], "league-send");
  EXPECT_EQ(again.code, 0) << again.err;
}

TEST_F(LeagueTool, EveryBadPacketIsMovedAsideAndChangesNothing) {
  month_at_the_hub();
  const std::string hub_record = read_file(bbs_[0].door() + "/HOLDDRAW.LEA");
  // A good packet from the second BBS, kept aside to be bent.
  ToolRun sent = tool(bbs_[1], "league-send");
  ASSERT_EQ(sent.code, 0) << sent.err;
  std::vector<std::string> made = dir_files(bbs_[1].outbound_to(1));
  ASSERT_EQ(made.size(), 1u);
  const std::string good = read_file(bbs_[1].outbound_to(1) + "/" + made[0]);
  fs::remove(bbs_[1].outbound_to(1) + "/" + made[0]);
  size_t sig_at = good.find("signature\t");
  ASSERT_NE(sig_at, std::string::npos);
  const std::string body = good.substr(0, sig_at);

  uint8_t seed[LEAGUE_KEY_SIZE], forger_pub[LEAGUE_KEY_SIZE],
      forger[LEAGUE_KEY_SIZE];
  seed_of(bbs_[1], seed);
  ASSERT_EQ(league_keypair(forger_pub, forger), 0);
  auto signed_by = [&](const uint8_t* key, const std::string& text) {
    uint8_t sig[LEAGUE_SIGNATURE_SIZE];
    league_sign(key, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                sig);
    std::string out = text;
    out.resize(text.size() + 200);
    out.resize(
        league_append_signature(out.data(), text.size(), out.size(), sig));
    return out;
  };
  auto replaced = [&](std::string text, const std::string& from,
                      const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // The month before this one, as the packet writes months.
  time_t now = time(nullptr);
  struct tm t;
  gmtime_r(&now, &t);
  std::string this_month = "month\t" + std::to_string(1900 + t.tm_year) + "\t" +
                           std::to_string(t.tm_mon + 1) + "\n";
  std::string last_month =
      t.tm_mon == 0 ? "month\t" + std::to_string(1899 + t.tm_year) + "\t12\n"
                    : "month\t" + std::to_string(1900 + t.tm_year) + "\t" +
                          std::to_string(t.tm_mon) + "\n";
  std::string raised = replaced(body, "Two Alice", "Two Alicf");
  // The second BBS's packet dressed as standings.
  std::string as_standings = replaced(body, "kind\tscores", "kind\tstandings");
  size_t total = as_standings.find("total\t");
  as_standings.erase(total, as_standings.find('\n', total) + 1 - total);
  struct Bad {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const Bad bad[] = {
      {"S02AAAA1.HDL", signed_by(forger, body), "signature is not system 2"},
      {"S02AAAA2.HDL", raised + good.substr(sig_at),
       "signature is not system 2"},
      {"S02AAAA3.HDL", good.substr(0, good.size() / 2), "not a league packet"},
      {"S02AAAA4.HDL", good + std::string(9000, '#'), "larger than 8192"},
      {"S02AAAA5.HDL",
       signed_by(seed, replaced(body, "league\tTESTLG", "league\tOTHER")),
       "another league"},
      {"S02AAAA6.HDL", signed_by(seed, replaced(body, this_month, last_month)),
       "a month gone by"},
      {"S02AAAA7.HDL", signed_by(seed, as_standings), "not sent by the hub"},
      {"S09AAAA8.HDL",
       signed_by(seed, replaced(body, "system\t2", "system\t9")), "no member"},
      {"s02aaaa9.hdl", "", "not a league packet"},
  };
  for (const Bad& b : bad)
    write_file(bbs_[0].inbound() + "/" + b.name, b.bytes);
  // A FIFO and a link named as packets: neither is waited on nor followed.
  std::string fifo = bbs_[0].inbound() + "/S02AAAAF.HDL";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0664), 0);
  std::string link = bbs_[0].inbound() + "/S02AAAAL.HDL";
  ASSERT_EQ(symlink(league_file_.c_str(), link.c_str()), 0);
  // Files that are not the league's are left for the mailer's other users.
  write_file(bbs_[0].inbound() + "/0000FFFF.PKT", "not ours");

  ToolRun tossed = tool(bbs_[0], "league-toss");
  EXPECT_EQ(tossed.code, 0) << tossed.err;
  EXPECT_EQ(read_file(bbs_[0].door() + "/HOLDDRAW.LEA"), hub_record);
  EXPECT_EQ(dir_files(bbs_[0].inbound()),
            std::vector<std::string>{"0000FFFF.PKT"});
  std::string log = read_file(bbs_[0].door() + "/HOLDDRAW.LOG");
  for (const Bad& b : bad) {
    EXPECT_TRUE(proof::file_exists(bbs_[0].bad() + "/" + b.name)) << b.name;
    size_t at = log.find(std::string("/") + b.name + " refused (");
    ASSERT_NE(at, std::string::npos) << b.name << "\n" << log;
    EXPECT_NE(log.substr(at, log.find('\n', at) - at).find(b.reason),
              std::string::npos)
        << log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(tossed.err.find(b.name), std::string::npos) << b.name;
  }
  EXPECT_NE(log.find("S02AAAAF.HDL refused (cannot be read: not a regular"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("S02AAAAL.HDL refused (cannot be read: a symbolic link"),
            std::string::npos)
      << log;
  // The link moved aside is still a link: its target was never touched.
  EXPECT_TRUE(fs::is_symlink(bbs_[0].bad() + "/S02AAAAL.HDL"));
  EXPECT_TRUE(proof::file_exists(league_file_));

  // The good packet is taken; the same bytes again are a replay, and a
  // second copy of that name goes beside the first in bad/.
  write_file(bbs_[0].inbound() + "/" + made[0], good);
  ASSERT_EQ(tool(bbs_[0], "league-toss").code, 0);
  EXPECT_FALSE(proof::file_exists(bbs_[0].inbound() + "/" + made[0]));
  const std::string after = read_file(bbs_[0].door() + "/HOLDDRAW.LEA");
  EXPECT_NE(after, hub_record);
  for (int copy = 0; copy < 2; copy++) {
    write_file(bbs_[0].inbound() + "/" + made[0], good);
    ASSERT_EQ(tool(bbs_[0], "league-toss").code, 0);
  }
  EXPECT_EQ(read_file(bbs_[0].door() + "/HOLDDRAW.LEA"), after);
  EXPECT_TRUE(proof::file_exists(bbs_[0].bad() + "/" + made[0]));
  EXPECT_TRUE(proof::file_exists(bbs_[0].bad() + "/" + made[0] + ".1"));
  EXPECT_NE(read_file(bbs_[0].door() + "/HOLDDRAW.LOG").find("(a replay)"),
            std::string::npos);

  // A member takes no scores, and standings only from the hub.
  write_file(bbs_[2].inbound() + "/S02BBBB1.HDL", good);
  write_file(
      bbs_[2].inbound() + "/T02BBBB2.HDL",
      signed_by(seed, replaced(body, "kind\tscores", "kind\tstandings")));
  ASSERT_EQ(tool(bbs_[2], "league-toss").code, 0);
  EXPECT_TRUE(proof::file_exists(bbs_[2].bad() + "/S02BBBB1.HDL"));
  EXPECT_TRUE(proof::file_exists(bbs_[2].bad() + "/T02BBBB2.HDL"));
  EXPECT_EQ(read_file(bbs_[2].door() + "/HOLDDRAW.LEA").find("Two "),
            std::string::npos);
}

TEST_F(LeagueTool, ANewMonthStartsNewStandingsAndKeepsLastMonthsWinner) {
  const std::string march = league_test::frozen_clock("2026-03-20 12:00:00");
  const std::string april = league_test::frozen_clock("2026-04-02 09:00:00");
  write_record(bbs_[1],
               month_record("Two ", e2e::utc_time(2026, 3, 1, 0, 5, 0)));
  write_record(bbs_[2],
               month_record("Three ", e2e::utc_time(2026, 3, 1, 0, 5, 0)));
  for (int m : {1, 2}) {
    ASSERT_EQ(
        run_tool(bbs_[m].dir, {bbs_[m].config(), "league-send"}, march).code,
        0);
    carry(bbs_[m].outbound_to(1), bbs_[0].inbound());
  }
  ASSERT_EQ(
      run_tool(bbs_[0].dir, {bbs_[0].config(), "league-toss"}, march).code, 0);
  // March's last packet from the third BBS arrives after the hub's month
  // has turned: it is refused, and April's standings keep March's winner.
  ASSERT_EQ(
      run_tool(bbs_[2].dir, {bbs_[2].config(), "league-send"}, march).code, 0);
  carry(bbs_[2].outbound_to(1), bbs_[0].inbound());
  ToolRun turned =
      run_tool(bbs_[0].dir, {bbs_[0].config(), "league-toss"}, april);
  ASSERT_EQ(turned.code, 0) << turned.err;
  EXPECT_NE(turned.err.find("a month gone by"), std::string::npos)
      << turned.err;
  std::string hub = read_file(bbs_[0].door() + "/HOLDDRAW.LEA");
  EXPECT_NE(hub.find("month\t2026\t4\n"), std::string::npos) << hub;
  EXPECT_NE(hub.find("winner\t2026\t3\t2\t50\t"), std::string::npos) << hub;
  EXPECT_EQ(hub.find("\nbest\t"), std::string::npos) << "April is empty";
  // The members take April's standings: empty tables, March's winner.
  for (int m : {1, 2}) {
    std::vector<std::string> out =
        dir_files(bbs_[0].outbound_to(bbs_[m].number));
    ASSERT_FALSE(out.empty());
    carry(bbs_[0].outbound_to(bbs_[m].number), bbs_[m].inbound());
    ToolRun tossed =
        run_tool(bbs_[m].dir, {bbs_[m].config(), "league-toss"}, april);
    ASSERT_EQ(tossed.code, 0) << tossed.err;
    std::string text = read_file(bbs_[m].door() + "/LEAGUE.ASC");
    size_t winner = text.find("Winner of March 2026");
    ASSERT_NE(winner, std::string::npos) << text;
    EXPECT_NE(text.find("     Two Alice            Second BBS               50",
                        winner),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Top 5 League Scores for the month of April 2026"),
              std::string::npos);
    EXPECT_EQ(text.find("Three Alice"), std::string::npos) << text;
  }
}

// The update lock's byte in HOLDDRAW.LCK, as the door and the tool take it.
constexpr off_t UPDATE_LOCK_BYTE = (off_t{1} << 62) + 2;

// True once /proc/locks shows a request blocked behind the lock on the file
// with inode ino (a line "N: -> OFDLCK ... MAJ:MIN:INO ...").
bool blocked_on(ino_t ino) {
  std::ifstream locks("/proc/locks");
  std::string line;
  std::string tail = ":" + std::to_string(ino) + " ";
  while (std::getline(locks, line))
    if (line.find("->") != std::string::npos &&
        line.find(tail) != std::string::npos)
      return true;
  return false;
}

TEST_F(LeagueTool, ATossThatWaitsForAnotherSeesOnlyWhatThatOneLeft) {
  month_at_the_hub();
  // A packet from the second BBS waits in the hub's inbound.
  ASSERT_EQ(tool(bbs_[1], "league-send").code, 0);
  std::vector<std::string> made = dir_files(bbs_[1].outbound_to(1));
  ASSERT_EQ(made.size(), 1u);
  carry(bbs_[1].outbound_to(1), bbs_[0].inbound());
  // Another program holds the update lock.
  std::string lock_path = bbs_[0].door() + "/HOLDDRAW.LCK";
  int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
  ASSERT_GE(fd, 0);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = UPDATE_LOCK_BYTE;
  fl.l_len = 1;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &fl), 0);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  std::string out = bbs_[0].dir + "/waiting.out";
  std::string errs = bbs_[0].dir + "/waiting.err";
  pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(out.c_str(), "w", stdout) ||
        !std::freopen(errs.c_str(), "w", stderr))
      _exit(97);
    std::string tool_path = recordtool_test::tool_binary();
    execl(tool_path.c_str(), tool_path.c_str(), bbs_[0].config().c_str(),
          "league-toss", static_cast<char*>(nullptr));
    _exit(98);
  }
  ASSERT_GT(pid, 0);
  // Bounded: the tool gives up on the lock by itself well before this.
  bool blocked = false;
  for (int i = 0; i < 2000 && !blocked; i++) {
    blocked = blocked_on(st.st_ino);
    if (!blocked) usleep(10000);
  }
  // While it waits, the lock's holder takes the packet away (as a toss
  // before it would), then lets go.
  fs::remove(bbs_[0].inbound() + "/" + made[0]);
  fl.l_type = F_UNLCK;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &fl), 0);
  close(fd);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(blocked) << "the toss never waited for the lock";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(errs);
  // Nothing is refused: the packet it never saw is no one's error.
  EXPECT_EQ(read_file(errs), "");
  EXPECT_NE(read_file(out).find("No new league packets."), std::string::npos)
      << read_file(out);
  EXPECT_EQ(read_file(bbs_[0].door() + "/HOLDDRAW.LOG").find("refused"),
            std::string::npos);
  EXPECT_FALSE(proof::file_exists(bbs_[0].bad()));
}

TEST_F(LeagueTool, UsedUpSequencesStopTheSendAndKeepTheRecordReadable) {
  // A record whose last sequence is the largest a packet may carry (a
  // clock far ahead once, or a hand edit).
  ASSERT_EQ(tool(bbs_[1], "league-send").code, 0);
  std::string path = bbs_[1].door() + "/HOLDDRAW.LEA";
  std::string record = read_file(path);
  size_t at = record.find("\nsent\t");
  ASSERT_NE(at, std::string::npos) << record;
  record.replace(at, record.find('\n', at + 1) - at,
                 "\nsent\t" + std::to_string(LEAGUE_SEQUENCE_MAX));
  write_file(path, record);
  fs::remove_all(bbs_[1].outbound_to(1));
  ToolRun sent = tool(bbs_[1], "league-send");
  EXPECT_EQ(sent.code, 1);
  EXPECT_NE(sent.err.find("sequence numbers are used up"), std::string::npos)
      << sent.err;
  EXPECT_EQ(read_file(path), record);
  EXPECT_TRUE(dir_files(bbs_[1].outbound_to(1)).empty());
}

TEST_F(LeagueTool, ARefusedPacketTheMailersUserOwnsIsStillMovedAside) {
  // The mailer runs as a user of its own (Debian's binkd as ftn): what it
  // receives belongs to that user, in a box the door's user may write.
  // A system that forbids hard links to others' files must not keep such
  // a packet in the inbound, refused again at every toss.
  if (geteuid() != 0)
    GTEST_SKIP() << "running the tool as another user than the mailer's "
                    "needs root";
  struct passwd* pw = getpwnam("nobody");
  if (pw == nullptr) GTEST_SKIP() << "no user nobody to run the tool as";
  std::string tool_path = recordtool_test::tool_binary();
  if (!proof::others_can_run(tool_path))
    GTEST_SKIP() << "the build is out of other users' reach";
  const Bbs& hub = bbs_[0];
  month_at_the_hub();
  // The hub's directories become the door's user's (nobody's); a refused
  // packet arrives as root's, the mailer's user here.
  ASSERT_EQ(chmod(root_.path().c_str(), 0755), 0);
  for (const auto& e : fs::recursive_directory_iterator(hub.dir))
    ASSERT_EQ(lchown(e.path().c_str(), pw->pw_uid, pw->pw_gid), 0);
  ASSERT_EQ(lchown(hub.dir.c_str(), pw->pw_uid, pw->pw_gid), 0);
  ASSERT_EQ(lchown(league_file_.c_str(), pw->pw_uid, pw->pw_gid), 0);
  write_file(hub.inbound() + "/S02ZZZZZ.HDL", "not a packet\n");
  ASSERT_EQ(chmod((hub.inbound() + "/S02ZZZZZ.HDL").c_str(), 0644), 0);
  ToolRun toss =
      recordtool_test::run_tool_as(true, pw->pw_uid, pw->pw_gid, {}, 022,
                                   hub.dir, {hub.config(), "league-toss"});
  EXPECT_EQ(toss.code, 0) << toss.err;
  EXPECT_TRUE(proof::file_exists(hub.bad() + "/S02ZZZZZ.HDL"));
  EXPECT_FALSE(proof::file_exists(hub.inbound() + "/S02ZZZZZ.HDL"));
  std::string log = read_file(hub.door() + "/HOLDDRAW.LOG");
  EXPECT_NE(log.find("S02ZZZZZ.HDL refused (not a league packet"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("could not be moved"), std::string::npos) << log;
}

TEST_F(LeagueTool, KeysOthersMayReadOrOfAnotherSystemAreRefused) {
  std::string key = bbs_[1].dir + "/league.key";
  ASSERT_EQ(chmod(key.c_str(), 0644), 0);
  ToolRun refused = tool(bbs_[1], "league-send");
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("readable by others (mode 644; it must be 0600)"),
            std::string::npos)
      << refused.err;
  EXPECT_TRUE(dir_files(bbs_[1].outbound_to(1)).empty());
  ASSERT_EQ(chmod(key.c_str(), 0600), 0);
  // The third BBS's key given to the second.
  fs::copy_file(bbs_[2].dir + "/league.key", key,
                fs::copy_options::overwrite_existing);
  ToolRun wrong = tool(bbs_[1], "league-send");
  EXPECT_EQ(wrong.code, 1);
  EXPECT_NE(wrong.err.find("not the key"), std::string::npos) << wrong.err;
  // A second keygen never replaces a key.
  ToolRun again = tool(bbs_[1], "league-keygen");
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("never replaced"), std::string::npos) << again.err;
  // A system that is not in the league.
  write_file(bbs_[1].config(),
             read_file(bbs_[1].config()) + "LEAGUE_SYSTEM 7\n");
  ToolRun stranger = tool(bbs_[1], "league-toss");
  EXPECT_EQ(stranger.code, 1);
  EXPECT_NE(stranger.err.find("LEAGUE_SYSTEM 7 is not one of its members"),
            std::string::npos)
      << stranger.err;
}

}  // namespace
