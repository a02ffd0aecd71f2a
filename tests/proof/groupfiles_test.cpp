// A door directory shared by a group of users, and root's records tool in
// it: run by root the tool refuses a configuration or a directory that a
// member could change, and then writes nothing; no one's door or tool
// follows a member's link in a directory part of a path; and the files
// that the tool or a door make under any umask stay usable by every node
// of the group.  The users and the group are made for each test (names
// beginning hd23p) and removed after it.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "proof/proof.h"
#include "recordtool/recordtool_fixture.h"

namespace {

using e2e::DoorRun;
using proof::run_quiet;
using proof::run_retrying;
using records_test::dir_files;
using recordtool_test::ToolRun;

const int64_t BASE = e2e::utc_time(2026, 3, 10, 12, 0, 0);

bool is_root() {
  return geteuid() == 0;
}

// Why a test of users cannot run here, or empty.
std::string cannot_run() {
  if (!is_root()) return "making users and running as them needs root";
  if (!proof::others_can_run(HOLDDRAW_BINARY))
    return "the build is out of other users' reach";
  for (const char* tool : {"/usr/sbin/useradd", "/usr/sbin/userdel",
                           "/usr/sbin/groupadd", "/usr/sbin/groupdel"}) {
    if (access(tool, X_OK) != 0) return std::string("no ") + tool;
  }
  return "";
}

struct Account {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;  // its own primary group
};

// The door's group and three users in it, each with a primary group of
// its own: the BBS's user (who owns the door directory), a node user, and
// a member who plants files.
class Accounts {
 public:
  Accounts() {
    std::string tag = std::to_string(getpid());
    group_ = "hd23pg" + tag;
    if (!run_retrying({"/usr/sbin/groupadd", group_})) return;
    made_group_ = true;
    for (const char* role : {"b", "n", "m"}) {
      std::string name = std::string("hd23p") + role + tag;
      if (!run_retrying({"/usr/sbin/useradd", "-M", "-U", "-G", group_, "-d",
                         "/nonexistent", "-s", "/usr/sbin/nologin", name}))
        return;
      made_.push_back(name);
      struct passwd* pw = getpwnam(name.c_str());
      if (pw == nullptr) return;
      users_.push_back({name, pw->pw_uid, pw->pw_gid});
    }
    struct group* g = getgrnam(group_.c_str());
    if (g == nullptr) return;
    gid_ = g->gr_gid;
    ok_ = true;
  }
  ~Accounts() {
    for (const std::string& name : made_) {
      run_retrying({"/usr/sbin/userdel", name});
      run_quiet({"/usr/sbin/groupdel", name});  // when userdel left it
    }
    if (made_group_) run_retrying({"/usr/sbin/groupdel", group_});
  }
  Accounts(const Accounts&) = delete;
  Accounts& operator=(const Accounts&) = delete;

  bool ok() const { return ok_; }
  const std::string& group_name() const { return group_; }
  gid_t group() const { return gid_; }
  const Account& bbs() const { return users_[0]; }
  const Account& node() const { return users_[1]; }
  const Account& member() const { return users_[2]; }

 private:
  std::string group_;
  gid_t gid_ = 0;
  bool made_group_ = false;
  bool ok_ = false;
  std::vector<std::string> made_;
  std::vector<Account> users_;
};

// holddraw-records in dir with the words, as root (who null) or as who
// (in the door's group too), under umask mask; standard error captured.
ToolRun tool_as(const Account* who, gid_t door_group, mode_t mask,
                const std::string& dir, std::vector<std::string> words) {
  if (who == nullptr)
    return recordtool_test::run_tool_as(false, 0, 0, {}, mask, dir, words);
  return recordtool_test::run_tool_as(true, who->uid, who->gid, {door_group},
                                      mask, dir, words);
}

void put(const std::string& path, const std::string& bytes, uid_t uid,
         gid_t gid, mode_t mode) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  ASSERT_EQ(chown(path.c_str(), uid, gid), 0);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

void own_dir(const std::string& dir, uid_t uid, gid_t gid, mode_t mode) {
  ASSERT_EQ(chown(dir.c_str(), uid, gid), 0);
  ASSERT_EQ(chmod(dir.c_str(), mode), 0);
}

// A record whose best table holds a name a member chose.
std::string planted_record() {
  GameData d = {};
  d.version = GAME_DATA_VERSION;
  d.table_month = 2;
  std::snprintf(d.top_name[0], SCORE_NAME_SIZE, "$(id>/tmp/x)");
  d.top_profit[0] = 99;
  return std::string(reinterpret_cast<const char*>(&d), sizeof d);
}

std::string config_text(const std::string& door, const std::string& ascii,
                        const std::string& ansi) {
  return "DOOR_PATH " + door + "\nASCII_SCORE_FILE " + ascii +
         "\nANSI_SCORE_FILE " + ansi + "\n";
}

struct ModeOf {
  mode_t mode;
  uid_t uid;
  gid_t gid;
};

ModeOf mode_of(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return {0, 0, 0};
  return {st.st_mode & 07777, st.st_uid, st.st_gid};
}

// A node user's door: its own directory (the BBS's files for the caller)
// given to the user, the shared directory's configuration, run under mask.
void prepare_node(DoorRun& run, const Account& who, gid_t door_group,
                  mode_t mask, const std::string& shared,
                  const std::string& last, const std::string& extra = "") {
  e2e::DoorFiles files;
  files.event_in = 1400;
  files.last = last;
  run.write_files(files);
  run.write_file("HOLDDRAW.CFG",
                 proof::node_config(shared, 1, 10, extra.c_str()));
  for (const char* name : {"HOLDDRAW.CFG", "DORINFO1.DEF", "EXITINFO.BBS"})
    ASSERT_EQ(chown(run.path(name).c_str(), who.uid, who.gid), 0);
  ASSERT_EQ(chown(run.dir().c_str(), who.uid, who.gid), 0);
  run.run_as(who.uid, who.gid, {door_group});
  run.use_umask(mask);
}

// Root's tool on what a member could have changed: the configuration
// itself, the configuration's mode, the door directory, a bulletin's
// directory.  Each is refused with exit 1 naming the file and why, and
// telling to run the tool as the BBS's user; root's own files and the
// shared ones stay as they were, and nothing new is made anywhere.
TEST(RootTool, RefusesWhatAMemberCouldChangeAndWritesNothing) {
  if (!cannot_run().empty()) GTEST_SKIP() << cannot_run();
  Accounts acc;
  ASSERT_TRUE(acc.ok()) << "could not make the test's users and group";
  proof::TempDir door, root_only, root_door, etc, pub;
  // The guides' door directory: the BBS's user's, the group's to write in.
  own_dir(door.path(), acc.bbs().uid, acc.group(), 0770);
  own_dir(root_only.path(), 0, 0, 0700);
  own_dir(root_door.path(), 0, 0, 0700);
  own_dir(etc.path(), 0, 0, 0755);
  own_dir(pub.path(), 0, acc.group(), 0775);  // root's, the group's to write
  const std::string record = planted_record();
  put(door.file("HOLDDRAW.DAT"), record, acc.member().uid, acc.group(), 0660);
  put(root_only.file("profile"), "root's own\n", 0, 0, 0600);
  const std::string profile = root_only.file("profile");
  const std::string fresh = root_only.file("new.ANS");
  const std::string bbs = acc.bbs().name;
  const std::string member = acc.member().name;
  const std::string group = acc.group_name();

  struct Case {
    const char* what;
    std::string config;
    uid_t owner;
    gid_t gid;
    mode_t mode;
    std::string text;
    bool every_command;  // the configuration itself is refused
    std::string says;
    std::string sudo;  // whom the sysop is told to run the tool as
  } cases[] = {
      {"a member's configuration in the door directory", door.file("node1.cfg"),
       acc.member().uid, acc.group(), 0664,
       config_text(door.path(), profile, fresh), true,
       door.file("node1.cfg") + ": the directory " + door.path() +
           " belongs to " + bbs + ", not to root",
       bbs},
      {"a member's configuration in root's directory", etc.file("node0.cfg"),
       acc.member().uid, acc.member().gid, 0644,
       config_text(door.path(), profile, fresh), true,
       etc.file("node0.cfg") + ": it belongs to " + member + ", not to root",
       member},
      {"root's configuration that the group may write", etc.file("node2.cfg"),
       0, acc.group(), 0664, config_text(root_door.path(), profile, fresh),
       true,
       etc.file("node2.cfg") + ": it can be written by the group " + group +
           " (mode 0664)",
       "USER"},
      {"root's configuration naming the group's door directory",
       etc.file("node3.cfg"), 0, 0, 0644,
       config_text(door.path(), profile, fresh), false,
       door.file("HOLDDRAW.DAT") + ": the directory " + door.path() +
           " belongs to " + bbs + ", not to root",
       bbs},
      {"a bulletin in the group's directory", etc.file("node4.cfg"), 0, 0, 0644,
       config_text(root_door.path(), door.file("HOLDDRAW.ASC"), fresh), false,
       door.file("HOLDDRAW.ASC") + ": the directory " + door.path() +
           " belongs to " + bbs + ", not to root",
       bbs},
      {"a bulletin in root's directory the group may write",
       etc.file("node5.cfg"), 0, 0, 0644,
       config_text(root_door.path(), pub.file("HOLDDRAW.ASC"), fresh), false,
       pub.file("HOLDDRAW.ASC") + ": the directory " + pub.path() +
           " can be written by the group " + group + " (mode 0775)",
       "USER"},
  };
  std::vector<std::string> door_names = dir_files(door.path());
  for (const Case& c : cases) {
    put(c.config, c.text, c.owner, c.gid, c.mode);
    door_names = dir_files(door.path());
    // The configuration itself is refused for every command; the others
    // only for the commands that write.
    std::vector<std::string> commands = {"bulletins", "reset-month"};
    if (c.every_command) commands.push_back("show");

    for (const std::string& command : commands) {
      SCOPED_TRACE(std::string(c.what) + ", " + command);
      ToolRun run = tool_as(nullptr, 0, 022, etc.path(), {c.config, command});
      EXPECT_EQ(run.code, 1) << run.err;
      EXPECT_NE(run.err.find("holddraw-records: " + c.says + "; run by root"),
                std::string::npos)
          << run.err;
      EXPECT_NE(run.err.find("(sudo -u " + c.sudo + " holddraw-records ...)"),
                std::string::npos)
          << run.err;
      EXPECT_EQ(proof::slurp(profile), "root's own\n");
      EXPECT_EQ(mode_of(profile).mode, 0600u);
      EXPECT_EQ(dir_files(root_only.path()),
                std::vector<std::string>{"profile"});
      EXPECT_TRUE(dir_files(root_door.path()).empty());
      EXPECT_TRUE(dir_files(pub.path()).empty());
      EXPECT_EQ(dir_files(door.path()), door_names);
      EXPECT_EQ(proof::slurp(door.file("HOLDDRAW.DAT")), record);
    }
  }
  // The league's key, made by root's tool in the group's directory.
  put(etc.file("league.cfg"),
      config_text(root_door.path(), profile, fresh) + "LEAGUE_KEY " +
          door.file("league.key") + "\n",
      0, 0, 0644);
  ToolRun key = tool_as(nullptr, 0, 022, etc.path(),
                        {etc.file("league.cfg"), "league-keygen"});
  EXPECT_EQ(key.code, 1) << key.err;
  EXPECT_NE(key.err.find(door.file("league.key") + ": the directory " +
                         door.path() + " belongs to " + bbs),
            std::string::npos)
      << key.err;
  EXPECT_FALSE(proof::file_exists(door.file("league.key")));
  EXPECT_TRUE(dir_files(root_door.path()).empty());

  // The same configurations with the tool run as the BBS's user: the files
  // of root stay out of its reach, and the door directory's are written.
  ToolRun as_bbs = tool_as(&acc.bbs(), acc.group(), 022, door.path(),
                           {etc.file("node3.cfg"), "reset-month"});
  EXPECT_EQ(as_bbs.code, 1) << "root's directory is not the BBS's to write";
  EXPECT_NE(as_bbs.err.find(profile), std::string::npos) << as_bbs.err;
  EXPECT_EQ(proof::slurp(profile), "root's own\n");
}

// A directory on a bulletin's path swapped for a member's link to a
// directory of root's (or of the node user's own): root's tool refuses it
// before doing anything, a node's door leaves that bulletin unwritten with
// a note and writes everything else, and the file the link reaches stays.
TEST(RootTool, NeverFollowsAMembersLinkInADirectoryPart) {
  if (!cannot_run().empty()) GTEST_SKIP() << cannot_run();
  Accounts acc;
  ASSERT_TRUE(acc.ok()) << "could not make the test's users and group";
  const std::string record = planted_record();
  {
    proof::TempDir site, hidden;
    own_dir(site.path(), 0, 0, 0755);
    own_dir(hidden.path(), 0, 0, 0700);
    put(hidden.file("HOLDDRAW.ASC"), "root's own bulletin\n", 0, 0, 0644);
    put(site.file("HOLDDRAW.DAT"), record, 0, 0, 0600);
    const std::string pub = site.file("pub");
    ASSERT_EQ(symlink(hidden.path().c_str(), pub.c_str()), 0);
    ASSERT_EQ(lchown(pub.c_str(), acc.member().uid, acc.member().gid), 0);
    put(site.file("tool.cfg"),
        config_text(site.path(), pub + "/HOLDDRAW.ASC",
                    site.file("HOLDDRAW.ANS")),
        0, 0, 0644);
    for (const char* command : {"bulletins", "remove"}) {
      SCOPED_TRACE(command);
      std::vector<std::string> words = {site.file("tool.cfg"), command};
      if (std::string(command) == "remove") words.push_back("Nobody");
      ToolRun run = tool_as(nullptr, 0, 022, site.path(), words);
      EXPECT_EQ(run.code, 1) << run.err;
      EXPECT_NE(run.err.find(pub +
                             "/HOLDDRAW.ASC: a link owned by another "
                             "user (uid " +
                             std::to_string(acc.member().uid) + ") at " + pub +
                             ", not followed"),
                std::string::npos)
          << run.err;
      EXPECT_EQ(proof::slurp(hidden.file("HOLDDRAW.ASC")),
                "root's own bulletin\n");
      EXPECT_EQ(dir_files(hidden.path()),
                std::vector<std::string>{"HOLDDRAW.ASC"});
      EXPECT_EQ(dir_files(site.path()),
                (std::vector<std::string>{"HOLDDRAW.DAT", "pub", "tool.cfg"}));
      EXPECT_EQ(proof::slurp(site.file("HOLDDRAW.DAT")), record);
    }
  }
  // The node user's door, the link now reaching the node user's own
  // directory.
  proof::TempDir shared, mine;
  own_dir(shared.path(), acc.bbs().uid, acc.group(), 0770);
  own_dir(mine.path(), acc.node().uid, acc.node().gid, 0700);
  put(mine.file("HOLDDRAW.ASC"), "the node user's own file\n", acc.node().uid,
      acc.node().gid, 0600);
  const std::string pub = shared.file("pub");
  ASSERT_EQ(symlink(mine.path().c_str(), pub.c_str()), 0);
  ASSERT_EQ(lchown(pub.c_str(), acc.member().uid, acc.member().gid), 0);
  DoorRun run(BASE);
  std::string cfg = proof::node_config(shared.path(), 1, 10);
  prepare_node(run, acc.node(), acc.group(), 022, shared.path(), "Caller");
  cfg.replace(cfg.find("ASCII_SCORE_FILE"),
              cfg.find('\n', cfg.find("ASCII_SCORE_FILE")) -
                  cfg.find("ASCII_SCORE_FILE"),
              "ASCII_SCORE_FILE " + pub + "/HOLDDRAW.ASC");
  run.write_file("HOLDDRAW.CFG", cfg);
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
  ASSERT_TRUE(proof::play_one_hand_and_quit(run)) << run.screen().dump();
  EXPECT_EQ(run.wait_exit(), 1) << run.read_file("HOLDDRAW.LOG");
  EXPECT_EQ(proof::slurp(mine.file("HOLDDRAW.ASC")),
            "the node user's own file\n");
  EXPECT_EQ(dir_files(mine.path()), std::vector<std::string>{"HOLDDRAW.ASC"});
  std::string log = run.read_file("HOLDDRAW.LOG");
  EXPECT_NE(log.find("Can't Write score bulletin " + pub +
                     "/HOLDDRAW.ASC. (a link owned by another user (uid " +
                     std::to_string(acc.member().uid) + ") at " + pub +
                     ", not followed)"),
            std::string::npos)
      << log;
  EXPECT_NE(proof::slurp(shared.file("HOLDDRAW.ANS")).find("Test Caller"),
            std::string::npos);
}

// The tool run as the BBS's user (as root's tool now says to) and the
// doors of two node users, all under umask 077 and then 022, on a door
// directory the group may write in (not set-group-id, so the group comes
// from the door itself): every file gets its class's mode and the door's
// group (a member's set-id bulletin is replaced by a plain one), and each
// node in turn plays and saves.  Root's tool on the same
// directory is refused and makes nothing.
TEST(NodeFiles, MadeUnderEitherUmaskAreUsableByEveryNode) {
  if (!cannot_run().empty()) GTEST_SKIP() << cannot_run();
  Accounts acc;
  ASSERT_TRUE(acc.ok()) << "could not make the test's users and group";
  for (mode_t mask : {mode_t{077}, mode_t{022}}) {
    SCOPED_TRACE("umask 0" + std::to_string(mask == 077 ? 77 : 22));
    proof::TempDir shared;
    own_dir(shared.path(), acc.bbs().uid, acc.group(), 0770);
    const std::string html = shared.file("scores.html");
    const std::string extra = "HTML_SCORE_FILE " + html + "\n";
    const std::string cfg = shared.file("tool.cfg");
    put(cfg, proof::node_config(shared.path(), 1, 10, extra.c_str()),
        acc.bbs().uid, acc.group(), 0640);

    ToolRun as_root =
        tool_as(nullptr, 0, mask, shared.path(), {cfg, "reset-month"});
    EXPECT_EQ(as_root.code, 1) << as_root.err;
    EXPECT_NE(as_root.err.find("sudo -u " + acc.bbs().name), std::string::npos)
        << as_root.err;
    EXPECT_EQ(dir_files(shared.path()), std::vector<std::string>{"tool.cfg"});

    ToolRun as_bbs = tool_as(&acc.bbs(), acc.group(), mask, shared.path(),
                             {cfg, "reset-month"});
    ASSERT_EQ(as_bbs.code, 0) << as_bbs.err;
    struct Made {
      const char* name;
      mode_t mode;
    } made[] = {{"HOLDDRAW.DAT", 0660},
                {"HOLDDRAW.LCK", 0660},
                {"HOLDDRAW.ASC", 0664},
                {"HOLDDRAW.ANS", 0664},
                {"scores.html", 0664}};
    for (const Made& m : made) {
      SCOPED_TRACE(m.name);
      ModeOf now = mode_of(shared.file(m.name));
      EXPECT_EQ(now.mode, m.mode);
      EXPECT_EQ(now.gid, acc.group());
    }
    // The month's copy that reset-month keeps is one of the record's kind.
    int copies = 0;
    for (const std::string& name : dir_files(shared.path())) {
      if (name.rfind("HOLDDRAW.DAT.", 0) != 0) continue;
      copies++;
      SCOPED_TRACE(name);
      EXPECT_EQ(mode_of(shared.file(name)).mode, 0660u);
      EXPECT_EQ(mode_of(shared.file(name)).gid, acc.group());
    }
    EXPECT_EQ(copies, 1);

    // A member's bulletin with every set-id and sticky bit: the next
    // bulletin is a plain one.
    ASSERT_EQ(chown(shared.file("HOLDDRAW.ASC").c_str(), acc.member().uid,
                    acc.group()),
              0);
    ASSERT_EQ(chmod(shared.file("HOLDDRAW.ASC").c_str(), 07777), 0);

    const Account* nodes[] = {&acc.node(), &acc.member()};
    const char* lasts[] = {"Node", "Member"};
    for (int i = 0; i < 2; i++) {
      SCOPED_TRACE(lasts[i]);
      DoorRun run(BASE + 60 * i);
      prepare_node(run, *nodes[i], acc.group(), mask, shared.path(), lasts[i],
                   extra);
      ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
      ASSERT_TRUE(proof::play_one_hand_and_quit(run)) << run.screen().dump();
      EXPECT_EQ(run.wait_exit(), 1) << run.read_file("HOLDDRAW.LOG");
      GameData d;
      ASSERT_TRUE(proof::read_record(shared.file("HOLDDRAW.DAT"), &d));
      std::string names;
      for (int s = 0; s < SCORE_RANKED; s++)
        names += proof::field(d.top_name[s], SCORE_NAME_SIZE) + ";" +
                 proof::field(d.worst_name[s], SCORE_NAME_SIZE) + ";";
      EXPECT_NE(names.find(std::string("Test ") + lasts[i]), std::string::npos)
          << names;
      for (const Made& m : made) {
        SCOPED_TRACE(m.name);
        ModeOf now = mode_of(shared.file(m.name));
        EXPECT_EQ(now.mode, m.mode);
        EXPECT_EQ(now.gid, acc.group());
      }
      EXPECT_TRUE(proof::temporaries_in(shared.path()).empty());
    }
  }
}

// Shared files left by an earlier release with a mode that shuts the group
// out: one of another user's is refused when the door starts, naming the
// file and what to change (the caller's minutes still go back); the node
// user's own is given the group and its class's mode, and the door plays.
TEST(NodeFiles, AFileThatShutsOutTheGroupIsRefusedOrMendedByItsOwner) {
  if (!cannot_run().empty()) GTEST_SKIP() << cannot_run();
  Accounts acc;
  ASSERT_TRUE(acc.ok()) << "could not make the test's users and group";
  struct Case {
    const char* what;
    const char* name;
    bool nodes_own;  // the node user owns it
    mode_t mode;
  } cases[] = {
      {"root's lock, 0644", "HOLDDRAW.LCK", false, 0644},
      {"root's record, 0600", "HOLDDRAW.DAT", false, 0600},
      {"the node's own lock, 0644", "HOLDDRAW.LCK", true, 0644},
      {"the node's own record, 0604", "HOLDDRAW.DAT", true, 0604},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    proof::TempDir shared;
    own_dir(shared.path(), acc.bbs().uid, acc.group(), 0770);
    std::string file = shared.file(c.name);
    GameData d = {};
    d.version = GAME_DATA_VERSION;
    d.table_month = 2;
    std::string bytes =
        std::string(c.name) == "HOLDDRAW.DAT"
            ? std::string(reinterpret_cast<const char*>(&d), sizeof d)
            : std::string();
    uid_t owner = c.nodes_own ? acc.node().uid : 0;
    gid_t gid = c.nodes_own ? acc.node().gid : 0;
    put(file, bytes, owner, gid, c.mode);
    DoorRun run(BASE);
    prepare_node(run, acc.node(), acc.group(), 022, shared.path(), "Caller");
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
    if (!c.nodes_own) {
      EXPECT_EQ(run.wait_exit(10000), 5);
      std::string log = run.read_file("HOLDDRAW.LOG");
      std::string why = "the other nodes of the group " + acc.group_name() +
                        " cannot use it (mode 0" +
                        std::to_string(c.mode == 0644 ? 644 : 600) +
                        ", owner root, group root): its owner or root should "
                        "run chgrp " +
                        acc.group_name() + " and chmod 660 on it";
      std::string line =
          std::string(c.name) == "HOLDDRAW.LCK"
              ? "Can't Open " + file + ": " + why
              : "Can't Open HOLDDRAW.DAT file (" + file + ": " + why + ")";
      EXPECT_NE(log.find(line), std::string::npos) << log;
      EXPECT_EQ(mode_of(file).mode, c.mode);
      EXPECT_EQ(proof::slurp(file), bytes);
      EXPECT_EQ(proof::exit_minutes_left(run.read_file("EXITINFO.BBS")), 60);
    } else {
      ASSERT_TRUE(proof::play_one_hand_and_quit(run)) << run.screen().dump();
      EXPECT_EQ(run.wait_exit(), 1) << run.read_file("HOLDDRAW.LOG");
      ModeOf now = mode_of(file);
      EXPECT_EQ(now.mode, 0660u);
      EXPECT_EQ(now.gid, acc.group());
    }
  }
}

}  // namespace
