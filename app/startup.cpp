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
  // A terminal the sysop named that cannot be used is the sysop's to hear
  // of, even when the caller plays on without it.
  if (result >= 2 && command_line.sysop_tty[0] != '\0' && com_port != 0)
    log_note(settings.log_path, "No local screen (--sysop-tty %s): %s.",
             command_line.sysop_tty, reason);
  if (com_port != 0 || result == 0) return;
  if (result == 2)
    log_error(LOG_FATAL, settings.log_path, "Local screen too small: %s.",
              reason);
  log_error(LOG_FATAL, settings.log_path,
            "Local use needs the sysop's terminal: %s.", reason);
}

// A link named on the command line is the caller's, whatever the drop
// file says: a DOOR32.SYS of comm type local (as BBSes write it for a door
// on standard I/O) or a COM0 then still means a caller on that link.
// Without one, a DOOR32.SYS names the link by an inherited handle: a
// socket (telnet unless the BBS says its socket is raw) or a serial line;
// a socket handle that is no open socket means the caller is on standard
// input/output.
static void choose_link() {
  if (command_line.link != LINK_AUTO) {
    if (door_ctl(DOOR_CTL_QUERY, CTL_COM_PORT) == 0) door_ctl(1, CTL_COM_PORT);
    return;
  }
  if (!door32_link.present) return;
  if (door32_link.comm == DOOR32_TELNET &&
      !link_handle_is_socket(door32_link.handle)) {
    log_note(settings.log_path,
             "DOOR32.SYS socket %ld is not open: the caller is on standard "
             "input/output.",
             static_cast<long>(door32_link.handle));
    command_line.link = LINK_STDIO;
  } else if (door32_link.comm == DOOR32_TELNET) {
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

// The BBS's files named on the command line stand over the
// configuration's (one configuration then serves every node).
static void take_bbs_files() {
  const struct {
    const char* given;
    char* setting;
  } files[] = {
      {command_line.drop_file, settings.dorinfo_path},
      {command_line.exit_file, settings.exitinfo_path},
      {command_line.moduser_file, settings.moduser_path},
      {command_line.wwiv_chain, settings.wwiv_chain_path},
  };
  for (const auto& f : files)
    std::snprintf(f.setting, SETTINGS_PATH_LEN, "%s", f.given);
}

// A drop file or exit record missing under its exact name is the one file
// of its directory with that name in another case (BBSes differ in the
// case they write); with none or several the name stays, and opening it
// fails with the path as configured.
static void find_bbs_file(char* path) {
  char found[SETTINGS_PATH_LEN];
  if (find_name_any_case(path, found, sizeof found) == 0)
    std::snprintf(path, SETTINGS_PATH_LEN, "%s", found);
}

// WWIV writes chain.txt beside dorinfo1.def, in the node's temporary
// directory: with WWIV_USER_FILE set and no --wwiv-chain, the door reads
// the one there (in any case), which keeps WWIV's short command field free.
static void find_wwiv_chain() {
  if (settings.wwiv_user_path[0] == '\0' || settings.wwiv_chain_path[0] != '\0')
    return;
  char dir[SETTINGS_PATH_LEN];
  if (parent_of(settings.dorinfo_path, dir, sizeof dir) != 0) return;
  char path[SETTINGS_PATH_LEN + 16];
  std::snprintf(path, sizeof path, "%s/chain.txt", dir);
  size_t n = std::strlen(path);
  if (n >= SETTINGS_PATH_LEN) return;
  std::memcpy(settings.wwiv_chain_path, path, n + 1);
  find_bbs_file(settings.wwiv_chain_path);
}

// The deal's numbers: the secure source unless DEAL CLASSIC (or --deal
// classic, which like --deal secure wins over the configuration) asks for
// the generator seeded from the clock's low 16 bits, as older versions
// dealt.
static void choose_deal() {
  if (command_line.deal != DEAL_FROM_CONFIG)
    settings.classic_deal = command_line.deal == DEAL_CHOICE_CLASSIC;
  if (settings.classic_deal)
    seed_random((uint16_t)(clock_now() & 0xFFFF));
  else
    use_secure_random();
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
  door_ctl(IDLE_LIMIT_DEFAULT, CTL_IDLE_LIMIT);  // until configured

  take_config_path();
  take_bbs_files();
  read_configuration();
  find_bbs_file(settings.dorinfo_path);
  find_wwiv_chain();
  if (!settings.no_exitinfo) find_bbs_file(settings.exitinfo_path);
  play_state.wager = (uint16_t)play_state.min_bet;
  play_state.default_wager = (uint16_t)play_state.min_bet;
  choose_deal();

  if (read_dorinfo(settings.dorinfo_path, &user_info) != 0)
    log_error(LOG_FATAL, settings.log_path, "Can't Open DORINFO file %s. (%s)",
              settings.dorinfo_path, share_failure_reason());
  if (read_exitinfo(settings.exitinfo_path) != 0)
    log_error(LOG_FATAL, settings.log_path, "Can't Open EXITINFO file %s. (%s)",
              settings.exitinfo_path, share_failure_reason());
  door_ctl(255, CTL_SYSOP_KEYS);
  choose_link();

  open_sysop_console();
  door_cls();
  char banner[50];
  format_status_banner(banner, sizeof banner);
  status_init(user_info.user_name, banner, 0, 2);
  fossil_init(settings.log_path);

  game_data_lock_check();
  update_month_at_start();

  door_color(40);
  door_cls();
  ansi_check();
  main_menu();

  door_color(0);
  door_color(37);
  door_exit();
}
