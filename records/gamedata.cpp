// The game data record and its file HOLDDRAW.DAT: loading, the monthly
// reset and when it is due, the crash-safe save and telling whether
// another node has changed the file since.  The update lock is lock.cpp's;
// what changes the record between a load and a save is the callers'.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"
#include "records/records.h"

GameData game_data;

// The version of the file game_data was last read from or written to
// (zero when there was no file), so the screens can tell another node's
// change.
static FileStamp known_stamp;

const char GAME_DATA_FILE[] = "HOLDDRAW.DAT";

namespace {

const char CANT_OPEN[] = "Can't Open HOLDDRAW.DAT file";

// The data file's path in the door directory; the file lives there and
// nowhere else.  A path that does not fit is fatal.
void data_file_path(char* out, size_t out_len) {
  int n =
      std::snprintf(out, out_len, "%s%s", settings.door_path, GAME_DATA_FILE);
  if (n < 0 || static_cast<size_t>(n) >= out_len)
    log_error(LOG_FATAL, settings.log_path, "%s (%s%s: path too long)",
              CANT_OPEN, settings.door_path, GAME_DATA_FILE);
}

[[noreturn]] void data_file_fatal(const char* path, const char* reason) {
  log_error(LOG_FATAL, settings.log_path, "%s (%s: %s)", CANT_OPEN, path,
            reason);
}

void new_record() {
  game_data = GameData{};
  reset_month();
  game_data.total_profit = 0;
  game_data.best_ever_name[0] = 0;
  game_data.worst_ever_name[0] = 0;
  game_data.royal_name[0] = 0;
  game_data.version = GAME_DATA_VERSION;
}

}  // namespace

void game_data_reset() {
  game_data = GameData{};
  known_stamp = FileStamp{};
}

namespace {

// A calendar month as one count, year * 12 + month, of local time t.
int64_t month_count(int64_t t) {
  struct tm local;
  clock_local(t, &local);
  return (int64_t{local.tm_year} + 1900) * 12 + local.tm_mon;
}

// The month the tables belong to, as a count: table_month in the year of
// the reset that started them (stamp_time), the nearest such month to the
// stamp, which a node in another time zone may read as the month beside
// it.  A record without a stamp that fits (none, or set by hand) is taken
// at its month number alone, as the latest such month up to now.  A month
// number out of range belongs to no month: earlier than any.
int64_t tables_month(const GameData& d, int64_t now) {
  int16_t month = d.table_month;
  if (month < 0 || month > 11) return -1;
  if (d.stamp_time > 0) {
    int64_t stamped = month_count(d.stamp_time);
    int64_t tables = stamped - stamped % 12 + month;
    if (tables - stamped > 6) tables -= 12;
    if (stamped - tables > 6) tables += 12;
    if (tables - stamped <= 1 && stamped - tables <= 1) return tables;
  }
  int64_t tables = now - now % 12 + month;
  return tables > now ? tables - 12 : tables;
}

}  // namespace

int tables_month_passed() {
  int64_t now = month_count(clock_now());
  return now > tables_month(game_data, now);
}

int table_year(const GameData& d) {
  int64_t tables = tables_month(d, month_count(clock_now()));
  if (tables < 0) return static_cast<int>(month_count(d.stamp_time) / 12);
  return static_cast<int>(tables / 12);
}

int reset_month_if_passed() {
  if (!tables_month_passed()) return 0;
  reset_month();
  return 1;
}

void reset_month() {
  int64_t now = clock_now();
  struct tm local;
  clock_local(now, &local);
  game_data.month_profit = 0;
  for (int i = 0; i < SCORE_RANKED; i++) {
    game_data.top_name[i][0] = 0;
    game_data.top_game[i] = 0;
    game_data.worst_name[i][0] = 0;
    game_data.worst_game[i] = 0;
  }
  game_data.table_month = static_cast<int16_t>(local.tm_mon);
  game_data.stamp_time = static_cast<int32_t>(now);
  game_data.hand_count = 0;
}

namespace {

// What a read of HOLDDRAW.DAT found.
enum RecordRead {
  RECORD_TAKEN,       // a whole record of this version, in *out
  RECORD_NONE,        // no file of that name
  RECORD_UNREADABLE,  // there but not readable (share_failure_reason says why)
  RECORD_WRONG_SIZE,  // not the record's size (*got bytes, or more)
  RECORD_WRONG_KIND,  // empty, or another version's
};

// Reads the file at path whole into *out, with the stamp of the version
// read in *stamp; *out is left as it was unless the record is taken.
RecordRead read_record(const char* path, GameData* out, FileStamp* stamp,
                       size_t* got) {
  *got = 0;
  // Read without the sharing locks: the file is only ever replaced whole
  // (renamed over under the update lock), no writer denies reading it, and
  // a lock another user's program takes on it must not keep a node out.
  int denied = 0;
  FILE* f = share_open(path, "rb", SHARE_UNLOCKED, &denied, FILE_NODES_ONLY);
  if (!f) return errno == ENOENT ? RECORD_NONE : RECORD_UNREADABLE;
  file_stamp_of(f, stamp);
  // Read whole, and one byte more: a file of any other size than the
  // record's is no record (a cut copy, another program's file), and taking
  // it would have the next save write over what it holds.
  uint8_t bytes[GAME_DATA_SIZE + 1];
  *got = std::fread(bytes, 1, sizeof bytes, f);
  int read_failed = std::ferror(f);
  int err = errno;
  std::fclose(f);
  if (read_failed) {
    errno = err;
    share_set_failure(nullptr);
    return RECORD_UNREADABLE;
  }
  if (*got != 0 && *got != GAME_DATA_SIZE) return RECORD_WRONG_SIZE;
  if (*got == 0 || bytes[0] != GAME_DATA_VERSION) return RECORD_WRONG_KIND;
  std::memcpy(out, bytes, GAME_DATA_SIZE);
  return RECORD_TAKEN;
}

}  // namespace

int load_game_data() {
  char path[SHARED_PATH_MAX];
  data_file_path(path, sizeof path);
  size_t got = 0;
  switch (read_record(path, &game_data, &known_stamp, &got)) {
    case RECORD_TAKEN:
      return 0;
    case RECORD_NONE:
      // Only a file that is not there means no data yet.
      if (!directory_exists(settings.door_path))
        data_file_fatal(path, "the door directory does not exist");
      new_record();
      known_stamp = FileStamp{};
      return 1;
    case RECORD_UNREADABLE:
      // One that is there but cannot be read (held past the retry window,
      // no permission, not a regular file) must not be taken for an empty
      // record: the next save would wipe it.
      data_file_fatal(path, share_failure_reason());
    case RECORD_WRONG_SIZE:
      if (got > GAME_DATA_SIZE)
        log_error(LOG_FATAL, settings.log_path,
                  "Mangled/Incompatible HOLDDRAW.DAT file (%s: longer than the "
                  "record's %d bytes)",
                  path, GAME_DATA_SIZE);
      log_error(LOG_FATAL, settings.log_path,
                "Mangled/Incompatible HOLDDRAW.DAT file (%s: %d bytes, not the "
                "record's %d)",
                path, static_cast<int>(got), GAME_DATA_SIZE);
    case RECORD_WRONG_KIND:
      break;
  }
  log_error(LOG_FATAL, settings.log_path,
            "Mangled/Incompatible HOLDDRAW.DAT file");
}

int reload_game_data() {
  char path[SHARED_PATH_MAX];
  data_file_path(path, sizeof path);
  size_t got = 0;
  FileStamp seen;
  char why[120];
  switch (read_record(path, &game_data, &seen, &got)) {
    case RECORD_TAKEN:
      known_stamp = seen;
      return 0;
    case RECORD_NONE:
      new_record();  // gone: the tables stand empty, as they would at start
      known_stamp = FileStamp{};
      return 0;
    case RECORD_UNREADABLE:
      std::snprintf(why, sizeof why, "%s", share_failure_reason());
      break;
    case RECORD_WRONG_SIZE:
      if (got > GAME_DATA_SIZE)
        std::snprintf(why, sizeof why, "longer than the record's %d bytes",
                      GAME_DATA_SIZE);
      else
        std::snprintf(why, sizeof why, "%d bytes, not the record's %d",
                      static_cast<int>(got), GAME_DATA_SIZE);
      break;
    case RECORD_WRONG_KIND:
      std::snprintf(why, sizeof why, "not a record of this version");
      break;
  }
  // Noted once for this version of the file; the next save, under the
  // lock, refuses it as start-up does.
  known_stamp = seen;
  log_note(settings.log_path,
           "HOLDDRAW.DAT not read again for the score screens (%s: %s); they "
           "show it as last read",
           path, why);
  return 1;
}

int game_data_changed_on_disk() {
  char path[SHARED_PATH_MAX];
  data_file_path(path, sizeof path);
  FileStamp now;
  file_stamp(path, &now);  // none: all zero, as known_stamp without a file
  return file_stamps_equal(&now, &known_stamp) ? 0 : 1;
}

void save_game_data() {
  if (game_data_lock_or_fail()) return;  // the caller is gone: no change
  char path[SHARED_PATH_MAX];
  data_file_path(path, sizeof path);
  // Written whole under a fresh name beside the file and renamed over it,
  // so the file on disk is always the old or the new complete record.
  Replacement r;
  int bad = replacement_open(path, "wb", &r, FILE_NODES_ONLY);
  if (!bad) {
    size_t put = std::fwrite(&game_data, 1, sizeof game_data, r.stream);
    bad = replacement_commit(&r, put != sizeof game_data, FLUSH_RECORD);
  }
  // Still under the lock: the file on disk is the one just written.
  if (!bad) file_stamp(path, &known_stamp);
  game_data_unlock();
  if (bad) data_file_fatal(path, share_failure_reason());
}
