// The three read-change-write sequences of the game data, each run under
// the update lock so that no node's change is lost, and each starting the
// new month's tables on the record it loads once the month has passed: the
// month check at start-up, the end of a session and a royal flush, the
// last two in helper processes that the caller never waits for and that
// outlive the door.
// The program flow that calls them is app/'s, poker/'s and door_exit's.
#include <unistd.h>

#include <cstdio>

#include "app/app.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"
#include "records/records.h"

namespace {

// Changes of the record a helper saves: a finished session, or a royal
// flush held at the time noted.  Changes that come while a helper is saving
// earlier ones wait for the next helper, which saves them all in one go.
enum ChangeKind : uint8_t { CHANGE_SESSION = 0, CHANGE_ROYAL };
struct Pending {
  ChangeKind kind;
  int32_t profit;
  uint16_t game_type;
  uint8_t fake_mode;
  int16_t month, year;         // a royal flush's month and year
  char date[SCORE_DATE_SIZE];  // a royal flush's date text
};
enum { PENDING_MAX = 64, SAVE_WAIT_SLICE_MS = 50 };
Pending pending[PENDING_MAX];
int pending_count = 0;
// A helper waits for the update lock this long in all before it gives its
// changes up: longer than a node's window, since no caller waits for it.
constexpr int SAVE_HELPER_BOUND_MS = 3 * SHARED_RETRY_WINDOW_MS;
// The helpers saving now.  Each change gets a helper as soon as it comes
// (a session the caller saw closed is never only in the door's memory);
// only when this many are still saving do changes wait in the queue.
// Past its bound, and the windows of its files after it, a helper still
// running is stuck in the system: the door stops looking at it.
enum { HELPERS_MAX = 16 };
constexpr int64_t SAVE_STUCK_MS =
    SAVE_HELPER_BOUND_MS + 3 * int64_t{SHARED_RETRY_WINDOW_MS};
struct Helper {
  int pid;
  int report;
  int release;
  int64_t started;
};
Helper helpers[HELPERS_MAX];
int helper_count = 0;

// Leftovers of a door or helper killed while it replaced the record or a
// bulletin: past the helpers' bound, with no live writer, they go at a
// save under the lock (no node then writes those files).
void remove_leftovers() {
  char data[SHARED_PATH_MAX];
  int n = std::snprintf(data, sizeof data, "%s%s", settings.door_path,
                        GAME_DATA_FILE);
  const char* beside[] = {
      n > 0 && n < static_cast<int>(sizeof data) ? data : "",
      settings.ascii_score_path, settings.ansi_score_path,
      settings.html_score_path};
  for (const char* target : beside)
    if (target[0] != 0) leftovers_remove(target, SAVE_HELPER_BOUND_MS / 1000);
}

Pending session_change() {
  Pending c{};
  c.kind = CHANGE_SESSION;
  c.profit = play_state.session_profit;
  c.game_type = play_state.game_type;
  c.fake_mode = play_state.fake_mode;
  return c;
}

// Puts one change into game_data, as the caller it belongs to.
void apply_change(const Pending& c) {
  play_state.game_type = c.game_type;
  play_state.fake_mode = c.fake_mode;
  if (c.kind == CHANGE_SESSION) {
    play_state.session_profit = c.profit;
    record_session();
    return;
  }
  char name[SCORE_NAME_SIZE];
  entry_name(name, sizeof name);
  std::snprintf(game_data.royal_name, sizeof game_data.royal_name, "%s", name);
  std::snprintf(game_data.royal_date, sizeof game_data.royal_date, "%s",
                c.date);
  game_data.royal_month = c.month;
  game_data.royal_year = c.year;
  game_data.royal_game = static_cast<uint8_t>(c.game_type);
}

const char LOCK_HELD_TOO_LONG[] =
    "the update lock was held too long by another program; ";
// In a helper: its changes are on disk (a fatal ending after that lost
// none of them).
int helper_saved = 0;

// Tells the sysop which changes were kept off the disk, after the reason
// why (a text ending in "; ", or none when the line before gives it).
void note_lost(const Pending* changes, int count, const char* why) {
  for (int i = 0; i < count; i++) {
    play_state.fake_mode = changes[i].fake_mode;
    char name[SCORE_NAME_SIZE];
    entry_name(name, sizeof name);
    if (changes[i].kind == CHANGE_SESSION)
      log_note(settings.log_path,
               "%sthe session of %s (%+ld minutes) was not saved", why, name,
               long{changes[i].profit});
    else
      log_note(settings.log_path, "%sthe royal flush of %s (%s) was not saved",
               why, name, changes[i].date);
  }
}

// Enters changes in one locked sequence: load, the changes in order, save,
// and the bulletins when a session is among them.  The lock is tried again
// (the lock file opened afresh each time) until bound_ms have passed; then
// the changes are given up and the log says which.  Nothing when the
// caller hung up while the door itself waited.
void save_changes(const Pending* changes, int count, int bound_ms) {
  PlayState kept = play_state;
  int64_t start = clock_monotonic_ms();
  int got;
  for (;;) {
    int64_t left = bound_ms - (clock_monotonic_ms() - start);
    int window = left < SHARED_RETRY_WINDOW_MS ? static_cast<int>(left)
                                               : SHARED_RETRY_WINDOW_MS;
    got = game_data_lock_within(window > 0 ? window : 0);
    if (got != GAME_LOCK_GAVE_UP || window <= 0 || left <= window) break;
  }
  if (got == GAME_LOCK_TAKEN) {
    load_game_data();
    reset_month_if_passed();
    int sessions = 0;
    for (int i = 0; i < count; i++) {
      apply_change(changes[i]);
      if (changes[i].kind == CHANGE_SESSION) sessions++;
    }
    save_game_data();
    helper_saved = 1;
    if (sessions > 0) note_bulletin_failures(write_bulletins());
    remove_leftovers();
    game_data_unlock();
  } else if (got == GAME_LOCK_GAVE_UP) {
    note_lost(changes, count, LOCK_HELD_TOO_LONG);
  }
  play_state = kept;
}

// A helper's fatal ending once its door has gone: the changes it carried,
// by name, unless they were already saved.
void note_helper_loss(const char*) {
  if (!helper_saved) note_lost(pending, pending_count, "");
}

// Forgets helper i (its release closed, and its report when still open;
// its place taken by the last one).  One not reaped is the system's once
// it ends after the door.
void forget_helper(int i, int report_open) {
  if (report_open) close(helpers[i].report);
  close(helpers[i].release);
  helpers[i] = helpers[--helper_count];
}

// Looks at the helpers, waiting up to wait_ms for the first.  Returns how
// many still run.  One that failed ends the door with the helper's own
// message.  reload: the screens still to come want the record as it now
// stands.
int check_helpers(int wait_ms, int reload) {
  int ended = 0;
  for (int i = 0; i < helper_count;) {
    Helper& h = helpers[i];
    char message[200] = "";
    WorkerState st = worker_wait(h.pid, h.report, i == 0 ? wait_ms : 0, message,
                                 sizeof message);
    if (st == WORKER_RUNNING) {
      if (clock_monotonic_ms() - h.started < SAVE_STUCK_MS) {
        i++;
        continue;
      }
      // Left to end on its own; it tells the sysop itself of what it
      // could not save.
      worker_release(h.release);
    }
    forget_helper(i, st == WORKER_RUNNING);
    ended = 1;
    if (st == WORKER_FAILED)
      log_error(LOG_FATAL, settings.log_path, "%s",
                message[0] ? message : "Can't Open HOLDDRAW.DAT file");
  }
  // All of this door's changes are on disk (or given up, and logged): the
  // record as it now stands, other nodes' sessions with it, is what the
  // screens show.
  if (ended && reload && helper_count == 0 && pending_count == 0)
    reload_game_data();
  return helper_count;
}

// Hands the pending changes to a new helper, unless too many still save.
void start_helper() {
  if (pending_count == 0 || helper_count == HELPERS_MAX) return;
  int report = -1, release = -1;
  int pid = worker_start(&report, &release);
  if (pid == 0) {
    // The helper: its copy of the pending changes, saved within its
    // bound; its fatal errors come back to the door as its report.
    helper_saved = 0;
    log_set_helper_loss_hook(note_helper_loss);
    save_changes(pending, pending_count, SAVE_HELPER_BOUND_MS);
    worker_end(0, nullptr);
  }
  if (pid < 0) {
    // No helper to be had: the door saves them itself, within its window.
    save_changes(pending, pending_count, SHARED_RETRY_WINDOW_MS);
    pending_count = 0;
    return;
  }
  helpers[helper_count++] = {pid, report, release, clock_monotonic_ms()};
  pending_count = 0;
}

// Queues a change for the next helper, waiting for room when the queue is
// full.
void queue_change(const Pending& c) {
  check_helpers(0, 1);
  while (pending_count == PENDING_MAX) {
    check_helpers(SAVE_WAIT_SLICE_MS, 1);
    start_helper();
  }
  pending[pending_count++] = c;
}

}  // namespace

void update_month_at_start() {
  load_game_data();
  if (!tables_month_passed()) return;
  // Another node may start the new month at the same moment: decide again
  // on the copy read under the lock.  Held by another program past the
  // window, the door goes on with the new month's tables in memory and
  // leaves the file as it is: the next save makes the same check under the
  // lock, so nothing is lost and no caller is turned away.
  int got = game_data_lock();
  if (got == GAME_LOCK_GAVE_UP) {
    log_note(settings.log_path,
             "the update lock was held too long by another program; the new "
             "month's tables are started at the next save");
    reset_month_if_passed();
    return;
  }
  if (got != GAME_LOCK_TAKEN) return;
  load_game_data();
  if (reset_month_if_passed()) {
    save_game_data();
    remove_leftovers();
  }
  game_data_unlock();
}

void update_at_exit() {
  if (play_state.session_hands == 0) return;
  // Counted as entered first: whatever ends the run inside the entry, it
  // is tried once only.  A helper saves it, so that neither a hang-up nor
  // another program holding the lock drops it while the door leaves.
  play_state.session_hands = 0;
  queue_change(session_change());
  start_helper();
}

void update_after_session_in_background() {
  queue_change(session_change());
  play_state.session_hands = 0;  // entered: no ending enters it again
  // The score screens show the session at once, as the helper writes it
  // (in the new month's tables once the month has passed).
  reset_month_if_passed();
  record_session();
  start_helper();
}

void refresh_game_data() {
  // A helper that has ended is reaped here, the record read with it.
  check_helpers(0, 1);
  if (helper_count > 0 || pending_count > 0) return;
  if (game_data_changed_on_disk()) reload_game_data();
}

void update_saves_tick() {
  check_helpers(0, 1);
  start_helper();
}

void update_wait_for_saves() {
  int64_t start = clock_monotonic_ms();
  for (;;) {
    start_helper();
    // The door is leaving: no screen needs the record read again.
    if (check_helpers(SAVE_WAIT_SLICE_MS, 0) == 0 && pending_count == 0) return;
    // The node is the BBS's again after the window (another program holds
    // the lock), or at once after a hang-up: the helpers still saving
    // finish on their own, within their bound, every waiting change handed
    // to one of them first.
    if (hangup_grace_over() ||
        clock_monotonic_ms() - start >= SHARED_RETRY_WINDOW_MS) {
      while (helper_count > 0 || pending_count > 0) {
        while (helper_count > 0) {
          worker_release(helpers[0].release);
          forget_helper(0, 1);
        }
        start_helper();
      }
      return;
    }
  }
}

void update_saves_reset() {
  while (helper_count > 0) {
    worker_stop(helpers[0].pid, helpers[0].report);
    forget_helper(0, 0);
  }
  pending_count = 0;
}

void royal_date_text(const struct tm* when, char* out, size_t out_len) {
  std::snprintf(out, out_len, "%2d:%2.2d, %d%s", when->tm_hour, when->tm_min,
                when->tm_mday, day_suffix(when->tm_mday));
}

void update_royal_flush() {
  struct tm now;
  clock_local(clock_now(), &now);
  Pending c{};
  c.kind = CHANGE_ROYAL;
  c.game_type = play_state.game_type;
  c.fake_mode = play_state.fake_mode;
  c.month = static_cast<int16_t>(now.tm_mon);
  c.year = static_cast<int16_t>(now.tm_year);
  royal_date_text(&now, c.date, sizeof c.date);
  queue_change(c);
  // The screens show it at once; a helper saves it, so the caller's hand
  // never waits for the lock or the disk.
  reset_month_if_passed();
  apply_change(c);
  start_helper();
}
