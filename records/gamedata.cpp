// The game data record and its file HOLDDRAW.DAT: loading, the monthly
// reset and the crash-safe save.  The update lock is lock.cpp's; what
// changes the record between a load and a save is the callers'.
#include <cstdio>
#include <cstring>

#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"
#include "records/records.h"

GameData game_data;

const char GAME_DATA_FILE[] = "HOLDDRAW.DAT";

namespace {

const char TEMP_SUFFIX[] = ".tmp";

// dir + name into out; 1 when it does not fit.
int join_path(char* out, size_t out_len, const char* dir, const char* name) {
  int n = std::snprintf(out, out_len, "%s%s", dir, name);
  return n < 0 || static_cast<size_t>(n) >= out_len ? 1 : 0;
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

// Writes the record to target through a temporary file beside it.
// Returns 0; 2 when the temporary file cannot be created (the directory is
// not usable); 1 when writing, flushing or renaming failed, with the
// temporary file removed and target untouched.
int replace_file(const char* target) {
  char temp[600];
  if (join_path(temp, sizeof temp, target, TEMP_SUFFIX)) return 2;
  int denied = 0;
  FILE* f = share_open(temp, "wb", SHARE_DENY_ALL, &denied);
  if (!f) return 2;
  size_t put = std::fwrite(&game_data, 1, sizeof game_data, f);
  return commit_record(f, put != sizeof game_data, temp, target);
}

}  // namespace

void game_data_reset() {
  game_data = GameData{};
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

void load_game_data() {
  FILE* f = shared_fopen(OPEN_READ, GAME_DATA_FILE, settings.door_path, 1);
  if (!f) {
    new_record();
    return;
  }
  // Read whole, then lay over the record: bytes a short file lacks keep
  // their values in memory.
  uint8_t bytes[GAME_DATA_SIZE];
  size_t got = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  if (got == 0 || bytes[0] != GAME_DATA_VERSION)
    log_error(LOG_FATAL, settings.log_path,
              "Mangled/Incompatible HOLDDRAW.DAT file");
  std::memcpy(&game_data, bytes, got);
}

void save_game_data() {
  int got = game_data_lock();
  if (got == GAME_LOCK_HUNG_UP) return;  // the caller is gone: no change
  if (got != GAME_LOCK_TAKEN)
    log_error(LOG_FATAL, settings.log_path, "Can't Open HOLDDRAW.DAT file");
  // Like every opening of the file: the door directory first, then the
  // current directory when the door directory cannot take the file.
  char target[600];
  int bad = 2;
  if (!join_path(target, sizeof target, settings.door_path, GAME_DATA_FILE))
    bad = replace_file(target);
  if (bad == 2) bad = replace_file(GAME_DATA_FILE);
  game_data_unlock();
  if (bad)
    log_error(LOG_FATAL, settings.log_path, "Can't Open HOLDDRAW.DAT file");
}
