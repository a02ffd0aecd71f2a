// Fuzz target: the shared data file.  The input is HOLDDRAW.DAT as another
// node (or a damaged disk) left it: it is loaded, a session is entered,
// the record saved and both bulletins written, as at the end of a session;
// then the score screens are drawn from it for a caller on a scripted
// line.  A refused file ends through the error log (exit code 5).
#include <cstring>

#include "app/app.h"
#include "app/screens.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "fuzz/fuzz_support.h"
#include "records/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setup_once();
  fuzz::write_input("HOLDDRAW.DAT", data, size);
  door_reset();
  settings_reset();
  play_state_reset();
  game_data_reset();
  game_data_lock_reset();
  user_info_reset();
  // A caller on a scripted line, the kit switched on as at start-up; the
  // line drops once the screens have taken the keys given, so no wait
  // outlasts the input.
  console_init(80, 25);
  script_link_reset();
  script_kbd_reset();
  command_line = CommandLine{};
  command_line.link = LINK_SCRIPT;
  const DoorCtlSlot on[] = {CTL_LOCAL_OUTPUT, CTL_LOCAL_INPUT,
                            CTL_REMOTE_OUTPUT, CTL_REMOTE_INPUT, CTL_ANSI};
  for (DoorCtlSlot slot : on) door_ctl(255, slot);
  door_ctl(10, CTL_IDLE_LIMIT);
  door_ctl(1, CTL_COM_PORT);
  time_end = static_cast<int32_t>(clock_now() + 60 * 60);
  fossil_init("HOLDDRAW.LOG");
  std::snprintf(user_info.user_name, sizeof user_info.user_name, "%s",
                "Fuzz Caller");
  play_state.session_profit = size > 0 ? static_cast<int8_t>(data[0]) : 0;
  play_state.session_hands = 1;
  play_state.game_type = size > 1 ? data[1] % 4 : 0;
  // The session goes to a helper, as at the door's end; its failure comes
  // back as the door's.
  FUZZ_GUARDED({
    update_at_exit();
    update_wait_for_saves();
  });
  if (fuzz::last_exit_code == -1) {
    // Screens end on a key: give one for each.
    script_link_input("xx", 2);
    script_link_hangup();
    FUZZ_GUARDED(show_statistics());
    FUZZ_GUARDED(show_top_scores());
  } else if (fuzz::last_exit_code != 5) {
    abort();
  }
  link_close();
  game_data_lock_reset();
  std::remove("HOLDDRAW.DAT");
  fuzz::clear_log();
  return 0;
}
