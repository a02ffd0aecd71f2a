// Hostile ground in the shared directories: links planted by another user
// of the door directory's group at the names the door writes, the BBS's
// exit record as a link, protected, held, longer than its layout or in a
// directory the door may not write, a reader holding the shared record's
// "deny read" byte, and FIFOs and devices in place of each file the door
// reads.  Nothing outside what the door owns may change, no record may be
// wiped, no node may wait longer than the retry window, and the caller's
// minutes must reach the BBS's own file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "platform/platform.h"
#include "proof/proof.h"

namespace {

using e2e::DoorRun;

const int64_t BASE = e2e::utc_time(2026, 3, 10, 12, 0, 0);
// A user id that is neither root nor the one running the tests.
constexpr uid_t OTHER_UID = 65534;

bool is_root() {
  return geteuid() == 0;
}

// The door's own stamp in a layout-1 exit record: written back by it.
bool stamped(const std::string& rec) {
  return rec.size() > static_cast<size_t>(e2e::EXIT_V1_STAMP) + 5 &&
         rec[e2e::EXIT_V1_STAMP] == 5 && rec[e2e::EXIT_V1_STAMP + 3] == ':';
}

// The BBS's files for a caller with 60 minutes and the next event far off.
void prepare(DoorRun& run) {
  e2e::DoorFiles files;
  files.event_in = 1400;
  run.write_files(files);
}

// A node's configuration (data file and bulletins in its own directory)
// whose exit record is the file at exit_path.
std::string config_with_exit(const DoorRun& run, const std::string& exit_path) {
  return proof::node_config(run.dir(), 1, 10)
      .replace(std::string("DORINFO_FILE DORINFO1.DEF\n").size(),
               std::string("EXITINFO_FILE EXITINFO.BBS\n").size(),
               "EXITINFO_FILE " + exit_path + "\n");
}

// The caller comes in and leaves at once; true when the door ended with
// code.
bool visit(DoorRun& run, const std::vector<std::string>& args, int code,
           int wait_ms = 10000) {
  return run.start(args) && run.wait_output(proof::MENU_PROMPT, 0) &&
         (run.send("QY"), run.wait_exit(wait_ms) == code);
}

// The node writes its files and plays one hand on the shared directory's
// configuration, then quits: empty when it ended normally, else what went
// wrong.
std::string play_and_quit(DoorRun& run, const proof::TempDir& shared) {
  prepare(run);
  run.write_file("HOLDDRAW.CFG", proof::node_config(shared.path(), 1, 10));
  if (!run.start({"HOLDDRAW.CFG"})) return "the door did not start";
  if (!proof::play_one_hand_and_quit(run)) return run.screen().dump();
  int code = run.wait_exit();
  if (code != 1)
    return "exit " + std::to_string(code) + ": " +
           run.read_file("HOLDDRAW.LOG");
  return "";
}

struct FileState {
  ino_t ino;
  mode_t mode;
  uid_t uid;
  nlink_t links;
};

FileState state_of(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {0, 0, 0, 0};
  return {st.st_ino, st.st_mode, st.st_uid, st.st_nlink};
}

bool is_link(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A link planted at each name the door once wrote through, pointing at a
// private file of the door's user: after a whole session none of the
// private files has changed, and the session is in the record.
TEST(Links, PlantedAtTheNamesTheDoorWritesNothingIsWrittenThrough) {
  proof::TempDir shared, home;
  ASSERT_FALSE(shared.path().empty());
  DoorRun run(BASE);
  prepare(run);
  run.write_file("HOLDDRAW.CFG", proof::node_config(shared.path(), 1, 10));
  const std::string planted[] = {
      shared.file("HOLDDRAW.DAT.tmp"), shared.file("HOLDDRAW.ASC.tmp"),
      shared.file("HOLDDRAW.ANS.tmp"), run.path("EXITINFO.BBS.tmp")};
  std::vector<std::string> victims;
  for (size_t i = 0; i < std::size(planted); i++) {
    std::string victim = home.file("private" + std::to_string(i));
    FILE* f = std::fopen(victim.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("the user's own file\n", f);
    std::fclose(f);
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
    ASSERT_EQ(symlink(victim.c_str(), planted[i].c_str()), 0);
    victims.push_back(victim);
  }
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
  ASSERT_TRUE(proof::play_one_hand_and_quit(run)) << run.screen().dump();
  EXPECT_EQ(run.wait_exit(), 1) << run.read_file("HOLDDRAW.LOG");
  for (size_t i = 0; i < victims.size(); i++) {
    SCOPED_TRACE(planted[i]);
    EXPECT_EQ(proof::slurp(victims[i]), "the user's own file\n");
    EXPECT_TRUE(is_link(planted[i]));
  }
  GameData d;
  ASSERT_TRUE(proof::read_record(shared.file("HOLDDRAW.DAT"), &d));
  EXPECT_EQ(proof::field(d.top_name[0], SCORE_NAME_SIZE) +
                proof::field(d.worst_name[0], SCORE_NAME_SIZE),
            "Test CallerTest Caller");
  EXPECT_TRUE(stamped(run.read_file("EXITINFO.BBS")));
}

// HOLDDRAW.DAT as a link: followed (and kept a link) when root made it,
// refused with a line naming it when another user did.
TEST(Links, TheDataFileIsALinkOnlyWhenTheSysopMadeIt) {
  if (!is_root()) GTEST_SKIP() << "a link of another user needs root (lchown)";
  proof::TempDir shared, elsewhere;
  std::string real = elsewhere.file("REAL.DAT");
  std::string link = shared.file("HOLDDRAW.DAT");
  {
    // The sysop's link: the session goes into the real file.
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    DoorRun run(BASE);
    EXPECT_EQ(play_and_quit(run, shared), "");
    EXPECT_TRUE(is_link(link));
    GameData d;
    ASSERT_TRUE(proof::read_record(real, &d));
    EXPECT_EQ(proof::field(d.top_name[0], SCORE_NAME_SIZE), "Test Caller");
  }
  // Another user's link at the same name: refused at start-up, the file
  // it points at untouched, the caller's minutes still handed back.
  std::string before = proof::slurp(real);
  ASSERT_EQ(lchown(link.c_str(), OTHER_UID, OTHER_UID), 0);
  DoorRun run(BASE + 60);
  prepare(run);
  run.write_file("HOLDDRAW.CFG", proof::node_config(shared.path(), 1, 10));
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
  EXPECT_EQ(run.wait_exit(), 5);
  std::string log = run.read_file("HOLDDRAW.LOG");
  EXPECT_NE(log.find("Can't Open HOLDDRAW.DAT file (" + shared.path() +
                     "/HOLDDRAW.DAT: a link owned by another user (uid " +
                     std::to_string(OTHER_UID) + "), not followed)"),
            std::string::npos)
      << log;
  EXPECT_EQ(proof::slurp(real), before);
  EXPECT_TRUE(stamped(run.read_file("EXITINFO.BBS")));
}

// A bulletin that is another user's link is not written through: the file
// it points at stays as it was, the other bulletin and the record are
// written, and the log names the bulletin and why.
TEST(Links, ABulletinThatIsAnotherUsersLinkIsRefusedWithANote) {
  if (!is_root()) GTEST_SKIP() << "a link of another user needs root (lchown)";
  proof::TempDir shared, elsewhere;
  std::string victim = elsewhere.file("victim");
  {
    FILE* f = std::fopen(victim.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a bulletin\n", f);
    std::fclose(f);
  }
  std::string link = shared.file("HOLDDRAW.ASC");
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  ASSERT_EQ(lchown(link.c_str(), OTHER_UID, OTHER_UID), 0);
  DoorRun run(BASE);
  EXPECT_EQ(play_and_quit(run, shared), "");
  EXPECT_EQ(proof::slurp(victim), "not a bulletin\n");
  EXPECT_TRUE(is_link(link));
  EXPECT_NE(proof::slurp(shared.file("HOLDDRAW.ANS")).find("Test Caller"),
            std::string::npos);
  std::string log = run.read_file("HOLDDRAW.LOG");
  EXPECT_NE(log.find("Can't Write score bulletin " + link +
                     ". (a link owned by another user (uid " +
                     std::to_string(OTHER_UID) + "), not followed)"),
            std::string::npos)
      << log;
  EXPECT_TRUE(stamped(run.read_file("EXITINFO.BBS")));
}

// The BBS's exit record keeps being the BBS's file: a link stays a link
// to the file the BBS reads, a private record stays private and its
// owner's, its inode and links stay, and a record longer than the layout
// keeps its tail.
TEST(ExitRecord, WrittenInPlaceAsTheBbsKeepsIt) {
  struct Case {
    const char* what;
    bool through_link;
    bool other_owner;
    size_t extra;  // bytes past the layout
  } cases[] = {
      {"a link to the node directory's record", true, false, 0},
      {"a private record of the BBS's user", false, true, 0},
      {"a record longer than its layout", false, false, 870},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.other_owner && !is_root()) continue;  // chown needs root
    proof::TempDir node;
    DoorRun run(BASE);
    prepare(run);
    std::string rec = run.read_file("EXITINFO.BBS");
    std::string tail;
    for (size_t i = 0; i < c.extra; i++)
      tail += static_cast<char>('A' + i % 26);
    std::string real = node.file("EXITINFO.BBS");
    {
      FILE* f = std::fopen(real.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(rec.data(), 1, rec.size(), f);
      std::fwrite(tail.data(), 1, tail.size(), f);
      std::fclose(f);
    }
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    if (c.other_owner) {
      ASSERT_EQ(chown(real.c_str(), OTHER_UID, OTHER_UID), 0);
    }
    ASSERT_EQ(link(real.c_str(), node.file("second-name").c_str()), 0);
    std::string configured = real;
    if (c.through_link) {
      configured = run.path("EXITINFO.BBS");
      std::remove(configured.c_str());
      ASSERT_EQ(symlink(real.c_str(), configured.c_str()), 0);
    }
    run.write_file("HOLDDRAW.CFG", config_with_exit(run, configured));
    FileState before = state_of(real);
    ASSERT_TRUE(visit(run, {"HOLDDRAW.CFG"}, 1))
        << run.read_file("HOLDDRAW.LOG");
    std::string after = proof::slurp(real);
    EXPECT_TRUE(stamped(after));
    EXPECT_EQ(proof::exit_minutes_left(after), 60);
    ASSERT_EQ(after.size(), rec.size() + tail.size());
    EXPECT_EQ(after.substr(rec.size()), tail);
    FileState now = state_of(real);
    EXPECT_EQ(now.ino, before.ino);
    EXPECT_EQ(now.mode, before.mode);
    EXPECT_EQ(now.uid, before.uid);
    EXPECT_EQ(now.links, 2u);
    EXPECT_EQ(proof::slurp(node.file("second-name")), after);
    if (c.through_link) {
      EXPECT_TRUE(is_link(configured));
    }
  }
}

// A node directory the door may not write in, holding a record it may
// write: the record is written at once, not after a wait.
TEST(ExitRecord, WrittenInADirectoryTheDoorMayNotWriteIn) {
  proof::TempDir ro, store;
  DoorRun run(BASE);
  prepare(run);
  std::string rec = run.read_file("EXITINFO.BBS");
  std::string configured = ro.file("EXITINFO.BBS");
  bool mounted = false, bound = false;
  if (is_root()) {
    // Root may write in any directory, so the directory is a read-only
    // file system and the record a file bound onto it from a writable one.
    std::string real = store.file("EXITINFO.BBS");
    FILE* f = std::fopen(real.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(rec.data(), 1, rec.size(), f);
    std::fclose(f);
    if (mount("tmpfs", ro.path().c_str(), "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here";
    mounted = true;
    f = std::fopen(configured.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    bound =
        mount(real.c_str(), configured.c_str(), nullptr, MS_BIND, nullptr) == 0;
    ASSERT_TRUE(bound);
    ASSERT_EQ(mount(nullptr, ro.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
                    nullptr),
              0);
  } else {
    FILE* f = std::fopen(configured.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(rec.data(), 1, rec.size(), f);
    std::fclose(f);
    ASSERT_EQ(chmod(ro.path().c_str(), 0555), 0);
  }
  run.write_file("HOLDDRAW.CFG", config_with_exit(run, configured));
  bool left = visit(run, {"HOLDDRAW.CFG"}, 1, 10000);
  std::string after = proof::slurp(configured);
  if (bound) umount2(configured.c_str(), MNT_DETACH);
  if (mounted) umount2(ro.path().c_str(), MNT_DETACH);
  EXPECT_TRUE(left) << "no prompt exit: " << run.read_file("HOLDDRAW.LOG");
  EXPECT_TRUE(stamped(after));
  EXPECT_FALSE(run.exists("HOLDDRAW.LOG")) << run.read_file("HOLDDRAW.LOG");
}

// What a node may wait for, and no longer: an exit record another program
// holds with the deny-all lock, and one that is write-protected.  Each door
// waits out the 25-second retry window (the two wait side by side), then
// ends with the file's message and code 5, the files as they were.  A
// shared record whose "deny read" byte a reader holds (any user who may
// read it can take that lock) keeps no node out: the record, replaced
// whole under the update lock, is read without the sharing locks.
TEST(Waits, HeldProtectedOrUnreadableFilesEndTheDoorAfterTheWindow) {
  proof::TempDir shared;
  DoorRun held(BASE), ro(BASE), unreadable(BASE);
  for (DoorRun* r : {&held, &ro, &unreadable}) {
    prepare(*r);
  }
  unreadable.write_file("HOLDDRAW.CFG",
                        proof::node_config(shared.path(), 1, 10));
  std::string rec = held.read_file("EXITINFO.BBS");

  ASSERT_EQ(chmod(ro.path("EXITINFO.BBS").c_str(), 0444), 0);
  GameData d = {};
  d.version = GAME_DATA_VERSION;
  d.table_month = 2;
  std::snprintf(d.top_name[0], SCORE_NAME_SIZE, "Kept Winner");
  std::string record(reinterpret_cast<const char*>(&d), sizeof d);
  {
    FILE* f = std::fopen(shared.file("HOLDDRAW.DAT").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(record.data(), 1, record.size(), f);
    std::fclose(f);
  }
  int reader = open(shared.file("HOLDDRAW.DAT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  struct flock fl {};
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = (off_t{1} << 62) + 3;  // the byte standing for "deny read"
  fl.l_len = 1;
  ASSERT_EQ(fcntl(reader, F_OFD_SETLK, &fl), 0);

  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(unreadable.start({"HOLDDRAW.CFG"}));
  ASSERT_TRUE(held.start({"HOLDDRAW.CFG"}));
  ASSERT_TRUE(ro.start({"HOLDDRAW.CFG"}));
  // The other program takes the record once the door has read it.
  FILE* holder = nullptr;
  for (DoorRun* r : {&held, &ro, &unreadable}) {
    ASSERT_TRUE(r->wait_output(proof::MENU_PROMPT, 0));
    if (r == &held) {
      int denied = 0;
      holder = share_open(held.path("EXITINFO.BBS").c_str(), "at",
                          SHARE_DENY_ALL, &denied);
      ASSERT_NE(holder, nullptr);
    }
    r->send("QY");
  }
  struct Expect {
    DoorRun* run;
    std::string log;
  } expect[] = {
      {&held,
       "Can't Write EXITINFO file EXITINFO.BBS. (in use by another "
       "program)"},
      {&ro,
       "Can't Write EXITINFO file EXITINFO.BBS. (write-protected (no "
       "write permission bit))"},
  };
  EXPECT_EQ(unreadable.wait_exit(15000), 1);
  EXPECT_FALSE(unreadable.exists("HOLDDRAW.LOG"))
      << unreadable.read_file("HOLDDRAW.LOG");
  for (const Expect& e : expect) {
    SCOPED_TRACE(e.log);
    EXPECT_EQ(e.run->wait_exit(60000), 5);
    double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_GE(waited, 24.0) << "gave up before the window";
    EXPECT_LT(waited, 60.0);
    std::string log = e.run->read_file("HOLDDRAW.LOG");
    EXPECT_NE(log.find(e.log), std::string::npos) << log;
  }
  std::fclose(holder);
  close(reader);
  EXPECT_EQ(held.read_file("EXITINFO.BBS"), rec);
  EXPECT_EQ(ro.read_file("EXITINFO.BBS"), rec);
  // The shared record is left whole; the caller's minutes still went back.
  EXPECT_EQ(proof::slurp(shared.file("HOLDDRAW.DAT")), record);
  EXPECT_TRUE(stamped(unreadable.read_file("EXITINFO.BBS")));
}

// A FIFO or a device in place of each file the door reads: start-up ends
// at once with that file's message and the reason, instead of blocking in
// open() or reading without end.
TEST(InputFiles, AFifoOrADeviceInPlaceOfAFileEndsTheDoorAtOnce) {
  struct Case {
    const char* what;
    const char* file;    // made a FIFO in the node directory, or null
    const char* config;  // a configuration line replacing the file's key
    const char* arg;     // the configuration path given, or null
    std::string log;
  } cases[] = {
      {"configuration as a FIFO", "HOLDDRAW.CFG", nullptr, nullptr,
       "Unable to Open/Read Configuration File HOLDDRAW.CFG (a FIFO, not a "
       "regular file)"},
      {"configuration as /dev/zero", nullptr, nullptr, "/dev/zero",
       "Unable to Open/Read Configuration File /dev/zero (a character device, "
       "not a regular file)"},
      {"drop file as a FIFO", "DORINFO1.DEF", nullptr, nullptr,
       "Can't Open DORINFO file DORINFO1.DEF. (a FIFO, not a regular file)"},
      {"drop file as /dev/zero", nullptr, "DORINFO_FILE /dev/zero\n", nullptr,
       "Can't Open DORINFO file /dev/zero. (a character device, not a regular "
       "file)"},
      {"exit record as a FIFO", "EXITINFO.BBS", nullptr, nullptr,
       "Can't Open EXITINFO file EXITINFO.BBS. (a FIFO, not a regular file)"},
      {"exit record as /dev/zero", nullptr, "EXITINFO_FILE /dev/zero\n",
       nullptr,
       "Can't Open EXITINFO file /dev/zero. (a character device, not a "
       "regular file)"},
      {"data file as a FIFO", "HOLDDRAW.DAT", nullptr, nullptr,
       "Can't Open HOLDDRAW.DAT file (./HOLDDRAW.DAT: a FIFO, not a regular "
       "file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorRun run(BASE);
    prepare(run);
    if (c.config != nullptr) {
      std::string cfg = run.read_file("HOLDDRAW.CFG");
      std::string key = std::string(c.config).substr(0, 13);
      size_t at = cfg.find(key);
      ASSERT_NE(at, std::string::npos);
      cfg.replace(at, cfg.find('\n', at) + 1 - at, c.config);
      run.write_file("HOLDDRAW.CFG", cfg);
    }
    if (c.file != nullptr) {
      std::remove(run.path(c.file).c_str());
      ASSERT_EQ(mkfifo(run.path(c.file).c_str(), 0666), 0);
    }
    ASSERT_TRUE(run.start({c.arg != nullptr ? c.arg : "HOLDDRAW.CFG"}));
    EXPECT_EQ(run.wait_exit(10000), 5) << run.screen().dump();
    std::string log = run.read_file("HOLDDRAW.LOG");
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
  }
}

// HOLDDRAW.DAT a link (the sysop's) to a device: refused, not read.
TEST(InputFiles, TheDataFileLinkedToADeviceIsRefused) {
  DoorRun run(BASE);
  prepare(run);
  ASSERT_EQ(symlink("/dev/zero", run.path("HOLDDRAW.DAT").c_str()), 0);
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
  EXPECT_EQ(run.wait_exit(10000), 5);
  std::string log = run.read_file("HOLDDRAW.LOG");
  EXPECT_NE(log.find("Can't Open HOLDDRAW.DAT file (./HOLDDRAW.DAT: a "
                     "character device, not a regular file)"),
            std::string::npos)
      << log;
}

}  // namespace
