// The time warnings at the two menu prompts and door_exit, the single
// orderly way out of a door run.  The watchdog that detects the reasons
// lives in the door kit; the record and bank writes in exitinfo.cpp and
// bank.cpp.
#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"
#include "poker/poker.h"
#include "records/records.h"

namespace {

// Why a run ends, in the order the reasons are tested.
struct ExitReason {
  uint8_t slot;
  int column;
  const char* message;
};

const ExitReason exit_reasons[] = {
    {CTL_EXIT_TIME_UP, 27, "Your BBS Time Has Expired."},
    {CTL_EXIT_EVENT, 25, "A BBS Event has been reached."},
    {CTL_EXIT_IDLE, 27, "Exiting Due To Inactivity."},
    {CTL_EXIT_CARRIER, 24, "Exiting - User dropped carrier."},
};

constexpr int PROMPT_ROW = 22;
constexpr int16_t PROMPT_MESSAGE = 3;
constexpr int REASON_PAUSE_MS = 2000;

// Once-only warning flags, never cleared during a run.
uint16_t event_warned;
uint16_t ten_warned;
uint16_t five_warned;
// Set once door_exit has begun: a hang-up seen in its own waits for files
// must not start the exit again.
uint8_t exit_begun;

void wait_one_key() {
  uint8_t key = 0;
  door_getkey(&key);
}

void show_warning(int column, const char* text, int16_t prompt_kind) {
  door_color(31);
  show_prompt(PROMPT_MESSAGE);
  door_gotoxy(column, PROMPT_ROW);
  door_printf("%s", text);
  wait_one_key();
  show_prompt(PROMPT_MESSAGE);
  show_prompt(prompt_kind);
}

int event_known() {
  return door_ctl(DOOR_CTL_QUERY, CTL_EVENT_KNOWN) != 0;
}

// The caller leaves by choice: time beyond the next event is cut, and
// handed to a bank when one is configured.
void cut_to_event() {
  door_gotoxy(1, PROMPT_ROW);
  door_clreol();
  // Without a known event there is nothing to cut back to.
  if (!event_known()) return;
  int32_t surplus = int32_t{minutes_left()} - int32_t{minutes_to_event()};
  if (surplus < 0) return;
  adjust_time_left(-surplus * 60);
  show_prompt(PROMPT_MESSAGE);
  if (settings.bank_type != BANK_NONE) {
    door_gotoxy(10, PROMPT_ROW);
    door_printf("%ld minutes placed in bank due to BBS event.  Press Any Key.",
                long{surplus});
    wait_one_key();
    hand_over_surplus(surplus);
  } else {
    door_gotoxy(15, PROMPT_ROW);
    door_printf("%ld minutes lost due to BBS event.  Press Any Key.",
                long{surplus});
    wait_one_key();
  }
}

}  // namespace

void warnings_reset() {
  event_warned = 0;
  ten_warned = 0;
  five_warned = 0;
  exit_begun = 0;
}

int door_exit_begun() {
  return exit_begun;
}

void leave_if_hung_up() {
  if (exit_begun || !line_hung_up()) return;
  check_carrier();
}

void warn_time_left(int16_t prompt_kind) {
  int16_t left = minutes_left();
  if (event_known() && minutes_to_event() < 7 && !event_warned) {
    show_warning(8,
                 "Less Than 7 Minutes Remaining Until a BBS event.  Press Any "
                 "Key.",
                 prompt_kind);
    event_warned = 1;
  }
  if (left >= 5 && left <= 9 && !ten_warned) {
    show_warning(16, "Less Than 10 Minutes Remaining.  Press Any Key.",
                 prompt_kind);
    ten_warned = 1;
    return;
  }
  if (left < 5 && !five_warned) {
    show_warning(16, "Less Than 5 Minutes Remaining.  Press Any Key.",
                 prompt_kind);
    five_warned = 1;
  }
}

void door_exit() {
  exit_begun = 1;
  door_color(1);
  door_color(31);
  door_gotoxy(1, PROMPT_ROW);
  door_clreol();

  const ExitReason* reason = nullptr;
  for (const ExitReason& r : exit_reasons) {
    if (door_ctl(DOOR_CTL_QUERY, r.slot) != 0) {
      reason = &r;
      break;
    }
  }
  if (reason != nullptr) {
    // A lost line takes no more output.
    if (reason->slot == CTL_EXIT_CARRIER) door_ctl(0, CTL_REMOTE_OUTPUT);
    show_prompt(PROMPT_MESSAGE);
    door_gotoxy(reason->column, PROMPT_ROW);
    door_printf("%s", reason->message);
    // The message stays up for two seconds; a caller who hung up reads
    // nothing more and the BBS waits for the node, so the carrier exit
    // goes on at once.
    if (reason->slot != CTL_EXIT_CARRIER) clock_sleep_ms(REASON_PAUSE_MS);
  } else {
    cut_to_event();
  }

  // A session cut short by this ending still enters the tables and the
  // month's profit: hanging up must not keep a loss off the worst table.
  update_at_exit();
  // Sessions a helper is still saving reach the disk first.
  update_wait_for_saves();

  // A record that cannot be written back is no quiet ending: the
  // caller's minutes are lost to the BBS, so the sysop must hear of it.
  int exit_failed = write_exitinfo(settings.exitinfo_path);
  int moduser_failed = write_moduser(settings.moduser_path);
  if (exit_failed)
    log_error(LOG_FATAL, settings.log_path, "%s", exitinfo_error());
  if (moduser_failed)
    log_error(LOG_FATAL, settings.log_path, "%s", moduser_error());
  // WWIV's user record gets the change only when it is the caller's;
  // otherwise the sysop reads why and the door ends as usual.  (A fatal
  // ending above has made the change through the fatal path.)
  if (write_wwiv_time(settings.wwiv_user_path, settings.wwiv_chain_path) != 0)
    log_note(settings.log_path, "%s", wwiv_time_error());
  // After a hang-up the message had no two seconds: the sysop reads it,
  // and the minutes written back, on the screen the door leaves.
  if (reason != nullptr && reason->slot == CTL_EXIT_CARRIER)
    screen_keep();
  else
    screen_reset();
  fossil_deinit();
  platform_exit(1);
}
