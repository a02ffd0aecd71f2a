// The three read-change-write sequences of the game data, each run under
// the update lock so that no node's change is lost: the month check at
// start-up, the end of a session (at its Q, or at whatever ends the run)
// and a royal flush.  The program flow that calls them is app/'s, poker/'s
// and door_exit's.
#include <cstdio>

#include "app/app.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"
#include "records/records.h"

namespace {

// 0 with the lock held; 1 when the caller hung up while the door waited
// (the change is left out and the door leaves by its lost carrier).  Held
// by another node past the window: fatal.
int lock_or_fail() {
  int got = game_data_lock();
  if (got == GAME_LOCK_GAVE_UP)
    log_error(LOG_FATAL, settings.log_path, "Can't Open HOLDDRAW.DAT file");
  return got == GAME_LOCK_TAKEN ? 0 : 1;
}

int month_changed() {
  struct tm now;
  clock_local(clock_now(), &now);
  return now.tm_mon != game_data.table_month;
}

void enter_session() {
  load_game_data();
  record_session();
  save_game_data();
  write_bulletins();
  game_data_unlock();
}

}  // namespace

void update_month_at_start() {
  load_game_data();
  if (!month_changed()) return;
  // Another node may start the new month at the same moment: decide again
  // on the copy read under the lock.
  if (lock_or_fail()) return;
  load_game_data();
  if (month_changed()) {
    reset_month();
    save_game_data();
  }
  game_data_unlock();
}

void update_after_session() {
  if (lock_or_fail()) return;  // hung up: door_exit enters it if it can
  enter_session();
  play_state.session_hands = 0;  // entered: no ending enters it again
}

void update_at_exit() {
  if (play_state.session_hands == 0) return;
  // Counted as entered first: whatever ends the run inside the entry, it
  // is tried once only.
  play_state.session_hands = 0;
  if (lock_or_fail()) return;  // the caller hung up while another node held it
  enter_session();
}

void royal_date_text(const struct tm* when, char* out, size_t out_len) {
  std::snprintf(out, out_len, "%2d:%2.2d, %d%s", when->tm_hour, when->tm_min,
                when->tm_mday, day_suffix(when->tm_mday));
}

void update_royal_flush() {
  struct tm now;
  clock_local(clock_now(), &now);
  char date[SCORE_DATE_SIZE];
  royal_date_text(&now, date, sizeof date);
  char name[SCORE_NAME_SIZE];
  entry_name(name, sizeof name);

  if (lock_or_fail()) return;
  load_game_data();
  std::snprintf(game_data.royal_name, sizeof game_data.royal_name, "%s", name);
  std::snprintf(game_data.royal_date, sizeof game_data.royal_date, "%s", date);
  game_data.royal_month = static_cast<int16_t>(now.tm_mon);
  game_data.royal_year = static_cast<int16_t>(now.tm_year);
  game_data.royal_game = static_cast<uint8_t>(play_state.game_type);
  save_game_data();
  game_data_unlock();
}
