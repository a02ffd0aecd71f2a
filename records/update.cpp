// The three read-change-write sequences of the game data, each run under
// the update lock so that no node's change is lost, and each starting the
// new month's tables on the record it loads once the month has passed:
// the month check at start-up, the end of a session (at its Q, in a helper
// process so the caller need not wait for the disk, or at whatever ends
// the run) and a royal flush.  The program flow that calls them is app/'s,
// poker/'s and door_exit's.
#include <unistd.h>

#include <cstdio>

#include "app/app.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"
#include "records/records.h"

namespace {

// Sessions that ended while a helper was saving earlier ones: the next
// helper takes them all in one save.
struct Pending {
  int32_t profit;
  uint16_t game_type;
  uint8_t fake_mode;
};
enum { PENDING_MAX = 64, SAVE_WAIT_SLICE_MS = 50 };
Pending pending[PENDING_MAX];
int pending_count = 0;
// The helper saving now, if any.  It waits at most the lock's window, then
// its files' own windows: one still running after SAVE_BOUND_MS is stuck.
constexpr int64_t SAVE_BOUND_MS = 3 * int64_t{SHARED_RETRY_WINDOW_MS};
int helper_pid = -1;
int helper_report = -1;
int helper_release = -1;
int64_t helper_started = 0;

// Enters sessions in one locked sequence: load, the sessions in order,
// save, bulletins.  Nothing when the caller hung up while another node
// held the lock.
void save_sessions(const Pending* sessions, int count) {
  PlayState kept = play_state;
  if (game_data_lock_or_fail() == 0) {
    load_game_data();
    reset_month_if_passed();
    for (int i = 0; i < count; i++) {
      play_state.session_profit = sessions[i].profit;
      play_state.game_type = sessions[i].game_type;
      play_state.fake_mode = sessions[i].fake_mode;
      record_session();
    }
    save_game_data();
    note_bulletin_failures(write_bulletins());
    game_data_unlock();
  }
  play_state = kept;
}

void save_pending() {
  save_sessions(pending, pending_count);
  pending_count = 0;
}

void close_release() {
  if (helper_release >= 0) close(helper_release);
  helper_release = -1;
}

// Looks at the helper for up to wait_ms.  1 while it runs; 0 when there is
// none (any that ended is forgotten).  A helper that failed ends the door
// with the helper's own message.  reload: the screens still to come want
// the record as it now stands.
int check_helper(int wait_ms, int reload) {
  if (helper_pid < 0) return 0;
  char message[200] = "";
  WorkerState st =
      worker_wait(helper_pid, helper_report, wait_ms, message, sizeof message);
  if (st == WORKER_RUNNING) {
    if (clock_monotonic_ms() - helper_started < SAVE_BOUND_MS) return 1;
    worker_stop(helper_pid, helper_report);
    st = WORKER_FAILED;
    message[0] = 0;
  }
  helper_pid = -1;
  close_release();
  if (st == WORKER_FAILED)
    log_error(LOG_FATAL, settings.log_path, "%s",
              message[0] ? message : "Can't Open HOLDDRAW.DAT file");
  // All of this door's sessions are on disk: the record as it now stands,
  // other nodes' sessions with them, is what the screens show.
  if (reload && pending_count == 0) reload_game_data();
  return 0;
}

// Hands the pending sessions to a new helper when none is saving.
void start_helper() {
  if (helper_pid >= 0 || pending_count == 0) return;
  int report = -1, release = -1;
  int pid = worker_start(&report, &release);
  if (pid == 0) {
    // The helper: its copy of the pending sessions, saved; its fatal
    // errors come back to the door as its report.
    save_pending();
    worker_end(0, nullptr);
  }
  if (pid < 0) {
    save_pending();  // no helper to be had: the door saves them itself
    return;
  }
  helper_pid = pid;
  helper_report = report;
  helper_release = release;
  helper_started = clock_monotonic_ms();
  pending_count = 0;
}

}  // namespace

void update_month_at_start() {
  load_game_data();
  if (!tables_month_passed()) return;
  // Another node may start the new month at the same moment: decide again
  // on the copy read under the lock.
  if (game_data_lock_or_fail()) return;
  load_game_data();
  if (reset_month_if_passed()) save_game_data();
  game_data_unlock();
}

void update_at_exit() {
  if (play_state.session_hands == 0) return;
  // Counted as entered first: whatever ends the run inside the entry, it
  // is tried once only.
  play_state.session_hands = 0;
  const Pending open = {play_state.session_profit, play_state.game_type,
                        play_state.fake_mode};
  save_sessions(&open, 1);
}

void update_after_session_in_background() {
  check_helper(0, 1);
  while (pending_count == PENDING_MAX) {
    check_helper(SAVE_WAIT_SLICE_MS, 1);
    start_helper();
  }
  pending[pending_count++] = {play_state.session_profit, play_state.game_type,
                              play_state.fake_mode};
  play_state.session_hands = 0;  // entered: no ending enters it again
  // The score screens show the session at once, as the helper writes it
  // (in the new month's tables once the month has passed).
  reset_month_if_passed();
  record_session();
  start_helper();
}

void update_saves_tick() {
  check_helper(0, 1);
  start_helper();
}

void update_wait_for_saves() {
  for (;;) {
    start_helper();
    // The door is leaving: no screen needs the record read again.
    if (check_helper(SAVE_WAIT_SLICE_MS, 0) == 0 && pending_count == 0) return;
    // After a hang-up the door does not stay longer than the grace: a
    // helper still saving finishes on its own (within its windows).
    if (hangup_grace_over()) {
      if (helper_pid >= 0) worker_release(helper_release);
      return;
    }
  }
}

void refresh_game_data() {
  // A helper that has ended is reaped here, the record read with it.
  check_helper(0, 1);
  if (helper_pid >= 0 || pending_count > 0) return;
  if (game_data_changed_on_disk()) reload_game_data();
}

void update_saves_reset() {
  if (helper_pid >= 0) worker_stop(helper_pid, helper_report);
  helper_pid = -1;
  close_release();
  pending_count = 0;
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

  if (game_data_lock_or_fail()) return;
  load_game_data();
  reset_month_if_passed();
  std::snprintf(game_data.royal_name, sizeof game_data.royal_name, "%s", name);
  std::snprintf(game_data.royal_date, sizeof game_data.royal_date, "%s", date);
  game_data.royal_month = static_cast<int16_t>(now.tm_mon);
  game_data.royal_year = static_cast<int16_t>(now.tm_year);
  game_data.royal_game = static_cast<uint8_t>(play_state.game_type);
  save_game_data();
  game_data_unlock();
}
