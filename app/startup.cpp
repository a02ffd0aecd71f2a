// The start-up sequence, in its fixed order: identity texts, door console
// switches, configuration, drop and exit files, the sysop's screen, the
// link, the game data and its month, the ANSI check, then the main menu.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/app.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"
#include "poker/poker.h"
#include "records/records.h"

void ansi_check() {
  if (door_ctl(DOOR_CTL_QUERY, CTL_ANSI) != 0) return;
  door_printf("\n\r\n\r\n\r");
  door_printf("%s V%s Requires ANSI colour capabilities\n\r", id_product,
              id_version);
  door_printf("Would you like to use them anyway [Y/n]");
  if (read_choice("YN\r") == 'N') {
    door_printf("\n\r\n\rReturning you to the BBS...");
    door_exit();
  }
  door_cls();
  door_ctl(255, CTL_ANSI);
}

// The configuration path from the command line.  A path that does not fit
// the field is never cut: it cannot be opened under its own name, so it
// fails the way an unreadable configuration does.
static void take_config_path() {
  if (command_line.config_path[0] == '\0') return;
  size_t n = std::strlen(command_line.config_path);
  if (n >= sizeof settings.config_path)
    log_error(LOG_FATAL, settings.log_path,
              "Unable to Open/Read Configuration File %s",
              command_line.config_path);
  std::memcpy(settings.config_path, command_line.config_path, n + 1);
}

// The sysop's terminal: attached when one is wanted and at hand.  In local
// use it is the only screen and keyboard, so without one (or with one too
// small) the door cannot be played and ends here; with a caller on the
// line a missing or small terminal only leaves the local mirror off.
static void open_sysop_console() {
  char reason[200] = "";
  int com_port = door_ctl(DOOR_CTL_QUERY, CTL_COM_PORT);
  int result = sysop_console_open(com_port, reason, sizeof reason);
  if (com_port != 0 || result == 0) return;
  if (result == 2)
    log_error(LOG_FATAL, settings.log_path, "Local screen too small: %s.",
              reason);
  log_error(LOG_FATAL, settings.log_path,
            "Local use needs the sysop's terminal: %s.", reason);
}

// A DOOR32.SYS drop file names the caller's link by an inherited handle:
// a socket (telnet unless the BBS says its socket is raw) or a serial
// line.  Options given on the command line win over it.
static void take_door32_link() {
  if (!door32_link.present || command_line.link != LINK_AUTO) return;
  if (door32_link.comm == DOOR32_TELNET) {
    command_line.link = LINK_SOCKET;
    command_line.socket_fd = door32_link.handle;
    if (command_line.telnet == TELNET_DEFAULT)
      command_line.telnet = door32_link.telnet ? TELNET_ON : TELNET_OFF;
  } else if (door32_link.comm == DOOR32_SERIAL) {
    command_line.link = LINK_SERIAL;  // no device name: the descriptor
    command_line.serial_device[0] = '\0';
    command_line.socket_fd = door32_link.handle;
  }
}

int format_status_banner(char* out, size_t out_len) {
  // Formatted in full first (the identity texts fit 200 bytes with room to
  // spare), then cut to the field, so the cut is plain to see.
  char full[200];
  int n = std::snprintf(full, sizeof full, "%s V%s, %s %s, by %s", id_product,
                        id_version, id_credit1, id_credit2, id_maker);
  if (out_len > 0) {
    size_t k = std::min(std::strlen(full), out_len - 1);
    std::memcpy(out, full, k);
    out[k] = '\0';
  }
  return n;
}

// Every subsystem's state as a run begins: the control table (with the
// bright switch on), the settings' default names, the play settings.
static void reset_run_state() {
  door_reset();
  settings_reset();
  user_info_reset();
  exit_record_reset();
  warnings_reset();
  game_data_reset();
  play_state_reset();
}

void door_main() {
  reset_run_state();
  init_identity_strings();

  door_ctl(255, CTL_LOCAL_OUTPUT);
  door_ctl(255, CTL_LOCAL_INPUT);
  door_ctl(255, CTL_REMOTE_OUTPUT);
  door_ctl(255, CTL_REMOTE_INPUT);
  door_ctl(10, CTL_IDLE_LIMIT);

  take_config_path();
  read_configuration();
  play_state.wager = (uint16_t)play_state.min_bet;
  play_state.default_wager = (uint16_t)play_state.min_bet;
  seed_random((uint16_t)(clock_now() & 0xFFFF));

  if (read_dorinfo(settings.dorinfo_path, &user_info) != 0)
    log_error(LOG_FATAL, settings.log_path, "Can't Open DORINFO file %s.",
              settings.dorinfo_path);
  if (read_exitinfo(settings.exitinfo_path) != 0)
    log_error(LOG_FATAL, settings.log_path, "Can't Open EXITINFO file %s.",
              settings.exitinfo_path);
  door_ctl(255, CTL_SYSOP_KEYS);
  take_door32_link();

  open_sysop_console();
  door_cls();
  char banner[50];
  format_status_banner(banner, sizeof banner);
  status_init(user_info.user_name, banner, 0, 2);
  fossil_init(settings.log_path);

  update_month_at_start();

  door_color(40);
  door_cls();
  ansi_check();
  main_menu();

  door_color(0);
  door_color(37);
  door_exit();
}
