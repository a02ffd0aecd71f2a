// The data file HOLDDRAW.DAT: its layout byte for byte, a new record when
// there is none, the fatal damaged and empty files, the monthly reset at
// start-up, no fallback to the current directory, an unreadable file and
// a failing save.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include "records_fixture.h"

namespace {

using namespace records_test;

// The tests pass data between the global game_data record and HOLDDRAW.DAT in a scratch door
// directory, then compare raw bytes, record fields or the log. A fatal path runs inside
// EXPECT_EXIT, in a child process, so the parent's game_data stays as it was and the evidence is
// the exit code plus the files and log text the child leaves. The scratch directory is also the
// working directory, with the door directory below it, so a file written to the wrong place shows
// up directly in dir_.
class GameDataTest : public RecordsTest {};

// Builds the value lowest byte first, whatever the host's byte order. Each char goes through
// uint8_t because a signed char such as 0xFE would otherwise widen to 0xFFFFFFFE and spoil the
// upper bytes. FE FF FF FF gives -2. The caller must make sure that at + 3 lies inside the string.
int32_t le32(const std::string& b, size_t at) {
  return static_cast<int32_t>(
      static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
      static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
      static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
      static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
}

TEST_F(GameDataTest, SavedFileLaysEveryFieldAtItsOffset) {
  game_data.version = 1;
  game_data.month_profit = -2;
  // The two bytes differ, so a swapped byte order cannot pass: 0x0102 must appear in the file as
  // 02 01.
  game_data.table_month = 0x0102;
  set_text(game_data.top_name[0], SCORE_NAME_SIZE, "First");
  game_data.top_profit[10] = 0x01020304;
  set_text(game_data.worst_date[10], SCORE_DATE_SIZE, "spill");
  set_text(game_data.best_ever_name, SCORE_NAME_SIZE, "Best");
  game_data.best_ever_profit = 77;
  set_text(game_data.royal_name, SCORE_NAME_SIZE, "Royal");
  game_data.royal_game = 3;
  game_data.hand_count = 0xBEEF;
  game_data.reserved[0] = 0xA5;
  game_data.reserved[GAME_DATA_RESERVED - 1] = 0x5A;
  save_game_data();

  std::string b = read_file(data_path());
  // This has to be an ASSERT: the checks below index up to byte 2487 and would run past the end of
  // a shorter file.
  ASSERT_EQ(b.size(), 2488u);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(le32(b, 9), -2);
  EXPECT_EQ(b.substr(13, 2), std::string("\x02\x01", 2));
  // The explicit length brings the terminating zero into the comparison; without it the string
  // would end before the zero.
  EXPECT_EQ(b.substr(15, 6), std::string("First\0", 6));
  // Slot 10 of a four-byte array that starts at 455, so the value lies at byte 495.
  EXPECT_EQ(le32(b, 455 + 40), 0x01020304);
  // The dates are 30 bytes apart, which puts slot 10 at 1324 + 300 = 1624.
  EXPECT_EQ(b.substr(1324 + 300, 6), std::string("spill\0", 6));
  EXPECT_EQ(b.substr(1665, 5), std::string("Best\0", 5));
  EXPECT_EQ(le32(b, 1705), 77);
  EXPECT_EQ(b.substr(1823, 6), std::string("Royal\0", 6));
  EXPECT_EQ(b[1897], 3);
  EXPECT_EQ(b.substr(1898, 2), std::string("\xEF\xBE", 2));
  // Plain char may be signed, and 0xA5 would then compare as a negative number.
  EXPECT_EQ(static_cast<uint8_t>(b[1900]), 0xA5);
  EXPECT_EQ(static_cast<uint8_t>(b[2487]), 0x5A);
  // Nothing but the record is left in the directory.
  for (const std::string& name : dir_files(door_dir_))
    EXPECT_TRUE(name == "HOLDDRAW.DAT" || name == "HOLDDRAW.LCK") << name;
}

TEST_F(GameDataTest, LoadReadsTheFileBackWholeAndKeepsTheReservedTail) {
  GameData d{};
  d.version = 1;
  d.total_profit = 123456;
  d.table_month = 2;
  // The pattern repeats only after 256 bytes, because 7 is odd, so a shifted or cut tail would
  // show. At i = 37 the product 259 wraps to 3.
  for (int i = 0; i < GAME_DATA_RESERVED; i++)
    d.reserved[i] = static_cast<uint8_t>(i * 7);
  set_text(d.worst_ever_name, SCORE_NAME_SIZE, "Worst");
  write_record(d);
  load_game_data();
  EXPECT_EQ(std::memcmp(&game_data, &d, sizeof d), 0);
  save_game_data();
  EXPECT_EQ(read_file(data_path()),
            std::string(reinterpret_cast<const char*>(&d), sizeof d));
}

TEST_F(GameDataTest, NoFileStartsANewRecordWithoutWritingOne) {
  clock_use_fake(utc(2026, 7, 4, 12, 0));
  // Stale text in memory, which starting a new record must clear.
  game_data.best_ever_name[0] = 'X';
  load_game_data();
  EXPECT_EQ(game_data.version, 1);
  // Months count from 0, so July is 6. The unary plus passes a copy of the value, since EXPECT_EQ
  // takes references and a field of a packed record cannot be bound to one.
  EXPECT_EQ(+game_data.table_month, 6);
  EXPECT_EQ(+game_data.stamp_time, utc(2026, 7, 4, 12, 0));
  EXPECT_EQ(game_data.best_ever_name[0], 0);
  EXPECT_EQ(game_data.top_name[0][0], 0);
  EXPECT_FALSE(file_exists(data_path()));
  EXPECT_FALSE(file_exists(dir_ + "/HOLDDRAW.DAT"));
}

// Another node's save, a file written in place, a file that appears or
// goes: each is a change; this door's own load and save are none.
TEST_F(GameDataTest, ChangeOnDiskIsTheFileNotTheDoorsOwnVersion) {
  EXPECT_EQ(game_data_changed_on_disk(), 0);  // no file, none read
  GameData other{};
  other.version = 1;
  set_text(other.top_name[0], SCORE_NAME_SIZE, "Other Node");
  write_record(other);
  EXPECT_EQ(game_data_changed_on_disk(), 1);  // it appeared
  load_game_data();
  EXPECT_EQ(game_data_changed_on_disk(), 0);
  game_data.month_profit = 5;
  save_game_data();
  EXPECT_EQ(game_data_changed_on_disk(), 0);  // the door's own save
  // Another node replaces it by rename, as every save does.
  std::string temp = door_dir_ + "other.tmp";
  write_file(temp,
             std::string(reinterpret_cast<const char*>(&other), sizeof other));
  ASSERT_EQ(std::rename(temp.c_str(), data_path().c_str()), 0);
  EXPECT_EQ(game_data_changed_on_disk(), 1);
  load_game_data();
  EXPECT_EQ(game_data_changed_on_disk(), 0);
  // A tool that writes the same file in place, same size.
  usleep(10000);
  other.month_profit = 9;
  FILE* f = std::fopen(data_path().c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fwrite(&other, 1, sizeof other, f);
  std::fclose(f);
  EXPECT_EQ(game_data_changed_on_disk(), 1);
  load_game_data();
  ASSERT_EQ(std::remove(data_path().c_str()), 0);
  EXPECT_EQ(game_data_changed_on_disk(), 1);  // it went
}

// The screens' refresh reads the record again only when the file changed,
// and then without the update lock: a lock held by another node for a
// long while does not delay it.
TEST_F(GameDataTest, RefreshReadsAnotherNodesRecordWithoutTheLock) {
  GameData other{};
  other.version = 1;
  set_text(other.top_name[0], SCORE_NAME_SIZE, "Other Node");
  other.month_profit = -3;
  write_record(other);
  load_game_data();
  game_data.month_profit = 42;  // in memory only: no change on disk
  refresh_game_data();
  EXPECT_EQ(+game_data.month_profit, 42);
  other.month_profit = -4;
  std::string temp = door_dir_ + "other.tmp";
  write_file(temp,
             std::string(reinterpret_cast<const char*>(&other), sizeof other));
  ASSERT_EQ(std::rename(temp.c_str(), data_path().c_str()), 0);
  int held = open((door_dir_ + "HOLDDRAW.LCK").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(held, 0);
  pid_t holder = fork();
  if (holder == 0) {
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (fcntl(held, F_SETLKW, &fl) != 0) _exit(1);
    pause();
    _exit(0);
  }
  usleep(50000);
  refresh_game_data();
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(held);
  EXPECT_EQ(+game_data.month_profit, -4);
  EXPECT_STREQ(game_data.top_name[0], "Other Node");
}

// The screens only show the record: a file they cannot take (cut short by
// a copy in place, grown, another version, unreadable) leaves what they
// show as it was, is noted in the log once for that version of the file,
// and does not end the caller's call as a locked load would.  Put right,
// it is read again.
TEST_F(GameDataTest, RefreshKeepsTheRecordShownWhenTheFileCannotBeTaken) {
  GameData good{};
  good.version = 1;
  set_text(good.top_name[0], SCORE_NAME_SIZE, "Kept Caller");
  good.month_profit = 17;
  write_record(good);
  load_game_data();
  const std::string bad[] = {
      std::string("\x01") + std::string(1000, 'x'),
      std::string("\x01") + std::string(2488, '\0'),
      std::string("\x02") + std::string(2487, '\0'),
      "",
  };
  for (const std::string& bytes : bad) {
    SCOPED_TRACE(bytes.size());
    std::remove("HOLDDRAW.LOG");
    usleep(10000);  // a new change time even where the clock is coarse
    write_file(data_path(), bytes);
    refresh_game_data();
    EXPECT_EQ(+game_data.month_profit, 17);
    EXPECT_STREQ(game_data.top_name[0], "Kept Caller");
    std::string log = read_file("HOLDDRAW.LOG");
    EXPECT_NE(log.find("HOLDDRAW.DAT not read again for the score screens"),
              std::string::npos)
        << log;
    refresh_game_data();  // the same version of the file: no second note
    EXPECT_EQ(read_file("HOLDDRAW.LOG"), log);
  }
  good.month_profit = 23;
  usleep(10000);
  write_record(good);
  refresh_game_data();
  EXPECT_EQ(+game_data.month_profit, 23);
}

struct BadFile {
  const char* what;
  std::string bytes;
};

TEST_F(GameDataTest, DamagedOrEmptyFileIsFatal) {
  const BadFile cases[] = {
      {"version 2", std::string("\x02") + std::string(2487, '\0')},
      {"version 0", std::string(2488, '\0')},
      {"empty", ""},
      // A record cut short or grown past its size is not a record: nothing
      // of it is taken, and no save may write over it.
      {"cut to 14 bytes", std::string("\x01") + std::string(13, 'x')},
      {"cut by one byte", std::string("\x01") + std::string(2486, '\0')},
      {"one byte too many", std::string("\x01") + std::string(2488, '\0')},
      {"3058 bytes", std::string("\x01") + std::string(3057, 'y')},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(data_path(), c.bytes);
    std::remove("HOLDDRAW.LOG");
    // Even with a good record in memory, as at the end of a session.
    game_data.version = 1;
    EXPECT_EXIT(load_game_data(), ::testing::ExitedWithCode(5), "");
    EXPECT_NE(read_file("HOLDDRAW.LOG")
                  .find("Mangled/Incompatible HOLDDRAW.DAT file"),
              std::string::npos);
    // The damaged file is left for the sysop to look at.
    EXPECT_EQ(read_file(data_path()), c.bytes);
  }
}

// The update lock lives in the door directory or nowhere: a lock file in
// the current directory would be one the other nodes never look at.
TEST_F(GameDataTest, MissingDoorDirectoryIsFatalNamingTheLockFile) {
  std::snprintf(settings.door_path, sizeof settings.door_path, "%s",
                (dir_ + "/nowhere/").c_str());
  game_data.version = 1;
  game_data.month_profit = 17;
  EXPECT_EXIT(save_game_data(), ::testing::ExitedWithCode(5), "");
  EXPECT_NE(read_file("HOLDDRAW.LOG").find("nowhere/HOLDDRAW.LCK"),
            std::string::npos);
  EXPECT_FALSE(file_exists(dir_ + "/HOLDDRAW.LCK"));
  EXPECT_FALSE(file_exists(dir_ + "/HOLDDRAW.DAT"));
}

TEST_F(GameDataTest, MissingDoorDirectoryIsFatalAtLoad) {
  // The trailing slash is needed because the file name is appended directly, as the expected
  // message shows.
  std::string nowhere = dir_ + "/nowhere/";
  std::snprintf(settings.door_path, sizeof settings.door_path, "%s",
                nowhere.c_str());
  // Unlike a missing file in an existing directory, which starts a new record, a missing directory
  // ends the program.
  EXPECT_EXIT(load_game_data(), ::testing::ExitedWithCode(5), "");
  EXPECT_NE(read_file("HOLDDRAW.LOG")
                .find("Can't Open HOLDDRAW.DAT file (" + nowhere +
                      "HOLDDRAW.DAT: the door directory does not exist)"),
            std::string::npos)
      << read_file("HOLDDRAW.LOG");
  EXPECT_FALSE(file_exists(dir_ + "/HOLDDRAW.DAT"));
}

TEST_F(GameDataTest, UnreadableFileIsFatalNotANewRecord) {
  // Something in the file's place that cannot be read as the record: it
  // is there, which must not be taken for no data.
  ASSERT_EQ(mkfifo(data_path().c_str(), 0644), 0);
  EXPECT_EXIT(load_game_data(), ::testing::ExitedWithCode(5), "");
  EXPECT_NE(read_file("HOLDDRAW.LOG")
                .find("Can't Open HOLDDRAW.DAT file (" + data_path() + ": "),
            std::string::npos)
      << read_file("HOLDDRAW.LOG");
}

// Locks a reader takes on the record (any user who may read it can take
// them): the byte standing for "deny read", or every byte.  The record is
// only ever replaced whole under the update lock, so neither keeps a node
// from reading it at once.
TEST_F(GameDataTest, AReadersLocksKeepNoNodeFromTheRecord) {
  GameData d{};
  d.version = 1;
  d.month_profit = 99;
  write_record(d);
  const struct {
    const char* what;
    off_t start, len;
  } cases[] = {{"the deny-read byte", (off_t{1} << 62) + 3, 1},
               {"every byte", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int fd = open(data_path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = c.start;
    fl.l_len = c.len;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &fl), 0);
    game_data_reset();
    int64_t start = clock_monotonic_ms();
    EXPECT_EQ(load_game_data(), 0);
    EXPECT_LT(clock_monotonic_ms() - start, 1000);
    EXPECT_EQ(+game_data.month_profit, 99);
    close(fd);
  }
  EXPECT_FALSE(file_exists("HOLDDRAW.LOG"));
}

TEST_F(GameDataTest, FailedSaveIsFatalAndLeavesNoTemporaryFile) {
  // A directory in the data file's place: the temporary file is written,
  // but it cannot be renamed over it.
  std::filesystem::create_directory(data_path());
  // Makes the directory non-empty, so a plain remove could not clear it out of the way either, and
  // its survival is checked below.
  write_file(data_path() + "/keep", "x");
  game_data.version = 1;
  EXPECT_EXIT(save_game_data(), ::testing::ExitedWithCode(5), "");
  EXPECT_NE(read_file("HOLDDRAW.LOG").find("Can't Open HOLDDRAW.DAT file"),
            std::string::npos);
  EXPECT_EQ(read_file(data_path() + "/keep"), "x");
  EXPECT_FALSE(file_exists(data_path() + ".tmp"));
  // A failed write is not retried elsewhere: nothing lands in the current
  // directory.
  EXPECT_FALSE(file_exists(dir_ + "/HOLDDRAW.DAT"));
}

struct MonthCase {
  const char* what;
  int64_t stamp;  // when the tables were started (0: no stamp)
  int16_t month;  // the tables' month number
  int64_t now;
  bool reset;
};

// March 2026's tables, the record as every node leaves it after the reset
// that started them.
const int64_t MARCH_2026 = utc(2026, 3, 1, 0, 5);

// The tables are reset when the calendar month, year and month, is later
// than the tables' own, and only then: a clock stepped back keeps them, a
// record a year old does not, and a node that reads the stamp in the
// month beside it (another time zone at the month's turn) keeps them.
TEST_F(GameDataTest, StartUpResetsTheTablesOnlyWhenTheirMonthHasPassed) {
  const MonthCase cases[] = {
      {"March to April", MARCH_2026, 2, utc(2026, 4, 1, 0, 0), true},
      {"later in March", MARCH_2026, 2, utc(2026, 3, 31, 23, 59), false},
      {"same March a year later", MARCH_2026, 2, utc(2027, 3, 15, 8, 0), true},
      {"March to the next February", MARCH_2026, 2, utc(2027, 2, 1, 0, 0),
       true},
      {"clock stepped back to February", MARCH_2026, 2, utc(2026, 2, 28, 23, 0),
       false},
      {"clock stepped back a year", MARCH_2026, 2, utc(2025, 3, 20, 12, 0),
       false},
      {"stamped in February by a node east of here", utc(2026, 2, 28, 23, 30),
       2, utc(2026, 2, 28, 23, 50), false},
      {"stamped in February, March here", utc(2026, 2, 28, 23, 30), 2,
       utc(2026, 3, 1, 0, 10), false},
      {"stamped in December, January's tables", utc(2025, 12, 31, 23, 30), 0,
       utc(2026, 1, 15, 0, 0), false},
      {"stamped in December, January's tables, February",
       utc(2025, 12, 31, 23, 30), 0, utc(2026, 2, 1, 0, 0), true},
      {"no stamp, same month number", 0, 2, utc(2027, 3, 15, 8, 0), false},
      {"no stamp, another month", 0, 2, utc(2027, 4, 1, 0, 0), true},
      {"stamp of another season, same month number", utc(2025, 8, 1, 0, 0), 2,
       utc(2026, 3, 10, 0, 0), false},
      {"month number out of range", MARCH_2026, 40, utc(2026, 3, 10, 0, 0),
       true},
  };
  for (const MonthCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameData d{};
    d.version = 1;
    d.table_month = c.month;
    d.stamp_time = static_cast<int32_t>(c.stamp);
    d.month_profit = 50;
    d.total_profit = 80;
    d.hand_count = 4;
    for (int i = 0; i < SCORE_SLOTS; i++) {
      set_text(d.top_name[i], SCORE_NAME_SIZE, "Top");
      d.top_profit[i] = 10 - i;
      d.top_game[i] = 2;
      set_text(d.worst_name[i], SCORE_NAME_SIZE, "Low");
      d.worst_game[i] = 3;
    }
    set_text(d.best_ever_name, SCORE_NAME_SIZE, "Best");
    set_text(d.worst_ever_name, SCORE_NAME_SIZE, "Worst");
    set_text(d.royal_name, SCORE_NAME_SIZE, "Royal");
    write_record(d);
    clock_use_fake(c.now);
    game_data_reset();
    update_month_at_start();

    GameData f = file_record();
    EXPECT_EQ(std::memcmp(&f, &game_data, sizeof f), 0) << "file and memory";
    EXPECT_EQ(std::string(f.best_ever_name), "Best");
    EXPECT_EQ(std::string(f.worst_ever_name), "Worst");
    EXPECT_EQ(std::string(f.royal_name), "Royal");
    EXPECT_EQ(+f.total_profit, 80);
    if (c.reset) {
      struct tm t;
      clock_local(c.now, &t);
      EXPECT_EQ(+f.table_month, t.tm_mon);
      EXPECT_EQ(+f.stamp_time, c.now);
      EXPECT_EQ(+f.month_profit, 0);
      EXPECT_EQ(+f.hand_count, 0);
      for (int i = 0; i < SCORE_RANKED; i++) {
        EXPECT_EQ(f.top_name[i][0], 0);
        EXPECT_EQ(f.worst_name[i][0], 0);
        EXPECT_EQ(f.top_game[i], 0);
        EXPECT_EQ(+f.top_profit[i], 10 - i) << "profits stay";
      }
      EXPECT_EQ(std::string(f.top_name[10]), "Top") << "spill slot stays";
      EXPECT_EQ(f.worst_game[10], 3);
    } else {
      EXPECT_EQ(std::memcmp(&f, &d, sizeof f), 0) << "file unchanged";
    }
  }
}

// A session or a royal flush saved after midnight of the 1st, by a door
// that started in the old month, goes into the new month's tables; a save
// after the clock stepped back keeps the newer tables.
TEST_F(GameDataTest, EverySaveStartsTheNewMonthWhenItHasBegun) {
  struct SaveCase {
    const char* what;
    int64_t now;
    bool royal;  // a royal flush rather than a session
    bool new_month;
  };
  const SaveCase cases[] = {
      {"session at 00:00:01 on the 1st", utc(2026, 4, 1, 0, 0) + 1, false,
       true},
      {"royal flush at 00:00:01 on the 1st", utc(2026, 4, 1, 0, 0) + 1, true,
       true},
      {"session with the clock stepped back", utc(2026, 2, 27, 22, 0), false,
       false},
      {"session later in the month", utc(2026, 3, 31, 23, 59), false, false},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameData d{};
    d.version = 1;
    d.table_month = 2;
    d.stamp_time = static_cast<int32_t>(MARCH_2026);
    d.month_profit = 50;
    set_text(d.top_name[0], SCORE_NAME_SIZE, "March Player");
    d.top_profit[0] = 90;
    set_text(d.worst_name[0], SCORE_NAME_SIZE, "March Player");
    d.worst_profit[0] = -90;
    write_record(d);
    // The door started in March: its start-up check found March's tables.
    clock_use_fake(utc(2026, 3, 31, 23, 59));
    game_data_reset();
    update_month_at_start();
    clock_use_fake(c.now);
    play_state.session_profit = -7;
    play_state.session_hands = 3;
    if (c.royal) {
      update_royal_flush();
    } else {
      update_at_exit();
    }
    // A helper saves it; the door's exit waits for its helpers.
    update_wait_for_saves();

    GameData f = file_record();
    struct tm t;
    clock_local(c.now, &t);
    EXPECT_EQ(+f.table_month, c.new_month ? t.tm_mon : 2);
    EXPECT_EQ(+f.stamp_time, c.new_month ? c.now : MARCH_2026);
    std::string first_best = f.top_name[0];
    if (c.new_month) {
      EXPECT_EQ(first_best, c.royal ? "" : "Test Caller");
      EXPECT_EQ(+f.month_profit, c.royal ? 0 : -7);
    } else {
      EXPECT_EQ(first_best, "March Player");
      EXPECT_EQ(std::string(f.top_name[1]), "Test Caller");
      EXPECT_EQ(+f.month_profit, 50 - 7);
    }
    if (c.royal) {
      EXPECT_EQ(std::string(f.royal_name), "Test Caller");
    }
    // A later start in the same month keeps what the save wrote.
    game_data_reset();
    update_month_at_start();
    GameData again = file_record();
    EXPECT_EQ(std::memcmp(&again, &f, sizeof f), 0) << "kept at the next start";
  }
}

// The record is begun in memory only, as with load_game_data. A month check that saved
// unconditionally would create the file here.
TEST_F(GameDataTest, MonthCheckCreatesNoFileWhenThereIsNone) {
  update_month_at_start();
  EXPECT_EQ(game_data.version, 1);
  EXPECT_FALSE(file_exists(data_path()));
}

}  // namespace
