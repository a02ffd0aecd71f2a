// The BBS interface: the configuration file, the BBS's drop file and
// exit-information record, the time warnings and the single orderly way
// out of the door, the time-bank hand-over and shared file opening.  The
// door kit (door/door.h) owns the caller's clock and the control table that
// these operations read and set; the platform layer owns the sharing locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/platform.h"

// Every configured path or file name holds up to 255 characters.
enum { SETTINGS_PATH_LEN = 256 };
// One pay-table key per game style; the longest pay-table file read.
enum { PAY_TABLE_GAMES = 4, PAY_FILE_MAX = 65536 };
// The idle limit's default and range, in minutes.
enum { IDLE_LIMIT_DEFAULT = 10, IDLE_LIMIT_MIN = 1, IDLE_LIMIT_MAX = 60 };

/* shared.cpp: opening the files shared with the BBS and other nodes */

enum OpenKind : uint8_t {
  OPEN_READ = 0,         // "rb", deny none, retried while another holds it
  OPEN_WRITE = 1,        // "wb", deny write, retried while denied
  OPEN_TEXT_WRITE = 2,   // "wt", deny read and write, retried while denied
  OPEN_TEXT_APPEND = 3,  // "at", deny read and write, retried while denied
  OPEN_UPDATE = 4,       // "r+b", deny write, retried while denied: an
                         // existing file rewritten in place, never emptied
};

// How long the writing kinds and the bank deposit keep trying a file that
// another program holds, and the pause between two attempts.
enum { SHARED_RETRY_WINDOW_MS = 25000, SHARED_RETRY_PAUSE_MS = 5 };
// Room for a directory joined with a file name.
enum { SHARED_PATH_MAX = 2 * SETTINGS_PATH_LEN };

// Opens dir+name (join set) or dir alone (join clear), then name alone.
// The writing kinds keep trying both for the retry window while the last
// attempt was refused for sharing or access; OPEN_READ only while another
// program holds the file (a permission it lacks is not waited for).
// Returns the stream (the caller closes it) or null, with errno and
// share_failure_reason() from the last attempt.
FILE* shared_fopen(OpenKind kind, const char* name, const char* dir, int join,
                   FileAudience audience = FILE_AS_FOUND);

/* config.cpp: the configuration file and the settings it fills */

enum BankType : uint8_t {
  BANK_NONE = 0,      // surplus minutes are lost
  BANK_ORV = 1,       // records in ORV-BANK.EXT
  BANK_THE_BANK = 2,  // text lines in THEBANK.EXT
};

// The configured file names and paths.  door_path and bank_path always end
// in '/'; an empty BANK_PATH gives "./", the current directory.
struct DoorSettings {
  char config_path[SETTINGS_PATH_LEN];  // "HOLDDRAW.CFG" or the command line
  char dorinfo_path[SETTINGS_PATH_LEN];
  char exitinfo_path[SETTINGS_PATH_LEN];
  char door_path[SETTINGS_PATH_LEN];
  char bank_path[SETTINGS_PATH_LEN];
  char ansi_score_path[SETTINGS_PATH_LEN];   // "HOLDDRAW.ANS"
  char ascii_score_path[SETTINGS_PATH_LEN];  // "HOLDDRAW.ASC"
  char log_path[SETTINGS_PATH_LEN];          // "HOLDDRAW.LOG", fixed
  uint8_t bank_type;                         // BankType
  uint8_t no_exitinfo;  // EXITINFO_FILE NONE: no exit record, no event
  char moduser_path[SETTINGS_PATH_LEN];     // MODUSER_FILE, empty for none
  char html_score_path[SETTINGS_PATH_LEN];  // empty: no web page
  uint8_t classic_deal;  // DEAL CLASSIC: the clock-seeded generator deals
  char wwiv_user_path[SETTINGS_PATH_LEN];   // WWIV_USER_FILE, empty for none
  char wwiv_chain_path[SETTINGS_PATH_LEN];  // --wwiv-chain, empty for none
  uint8_t door32_real_name;  // DOOR32_NAME REAL: line 6, not the handle
  // PAY_TABLE_DRAW, _DOUBLE, _WILD and _DEUCES by game type: the file each
  // game's pay row came from, empty for the built-in row.
  char pay_table_path[PAY_TABLE_GAMES][SETTINGS_PATH_LEN];
  int16_t idle_limit;  // IDLE_LIMIT: minutes without a key, 1 to 60
  // BBS_NAME: the BBS's name on the web page (empty: the drop file's).
  char bbs_name[SETTINGS_PATH_LEN];
  // The league (all empty or 0 when the BBS is in none): LEAGUE_FILE, the
  // league's definition; LEAGUE_SYSTEM, this system's number in it;
  // LEAGUE_KEY, its secret key file; the mailer's directories it sends
  // from and receives into; the league bulletins.
  char league_file[SETTINGS_PATH_LEN];
  int32_t league_system;
  char league_key[SETTINGS_PATH_LEN];
  char league_outbound[SETTINGS_PATH_LEN];  // ends in '/' when set
  char league_inbound[SETTINGS_PATH_LEN];   // ends in '/' when set
  char league_ansi_path[SETTINGS_PATH_LEN];
  char league_ascii_path[SETTINGS_PATH_LEN];
  char league_html_path[SETTINGS_PATH_LEN];
};

// The one settings record of the run: the defaults above until
// read_configuration fills it.
extern DoorSettings settings;

enum ConfigKind : uint8_t { CFG_STRING = 0, CFG_NUMBER = 1 };

// One key the reader knows.  A string value longer than its field is kept
// cut and flagged, so the check that names the key can refuse it.
struct ConfigEntry {
  char name[20];
  uint8_t kind;  // ConfigKind
  uint8_t too_long;
  char text[SETTINGS_PATH_LEN];
  int32_t number;
};

// An element of the key list; the last element holds no entry.
struct ConfigElement {
  ConfigEntry* entry;
  ConfigElement* next;
};

// Puts settings back to their values before configuration and empties the
// key list's store.
void settings_reset();
// Fills the empty element tail with a new entry and returns the new empty
// element behind it (null when the store is used up).
ConfigElement* config_add_entry(uint8_t kind, const char* name,
                                ConfigElement* tail);
// Reads the key/value lines of path into the list, the last one whether or
// not it ends in a line end; 1 when the file cannot be opened or reading
// it fails part-way (share_failure_reason() says why), 0 at its end.
int config_parse_file(ConfigElement* head, const char* path);
// Reads settings.config_path and applies every key; on any error it ends
// the program through log_error.  A drop-file, exit-record or MODUSER
// path already in the settings (given on the command line) stands over
// the file's key.
void read_configuration();
// For a program that works only on the records (holddraw-records): reads
// settings.config_path and applies DOOR_PATH, BBS_NAME, the league's keys
// and the score bulletins' keys with read_configuration's checks; the
// other keys are neither required nor checked.  On an error it ends the
// program through log_error.
void read_records_configuration();
// For the odds tool: reads settings.config_path and applies the bet
// bounds and the pay-table keys with read_configuration's checks, filling
// house_pays and settings.pay_table_path; the other keys are neither
// required nor checked.  On an error it ends the program through
// log_error.
void read_pay_configuration();
// The configuration key that names game type g's pay-table file.
const char* pay_table_key(int game_type);

/* paytables.cpp: the pay-table files the configuration names */

// Reads and parses the pay-table file at path (struct PayFile and
// PayFileError are the poker code's).  Returns 0, or 1 with the line (0
// when the file as a whole is refused) and the reason in err.
struct PayFile;
struct PayFileError;
int read_pay_file(const char* path, PayFile* out, PayFileError* err);
// Reads the file, checks it for the game type at wagers up to max_bet and
// makes it that game's row of house_pays.  Returns 0, or 1 as above (the
// house's row unchanged).
int load_pay_table(uint16_t game_type, const char* path, int max_bet,
                   PayFileError* err);

/* dropfile.cpp: the caller described by the BBS */

struct UserInfo {
  char bbs_name[100];
  char user_name[100];  // user_first, a space, user_last
  char user_first[60];
  char user_last[60];
  char user_city[100];
  int32_t security;
  char sysop_name[100];
  char sysop_first[60];
  char sysop_last[60];
};

extern UserInfo user_info;

// What a DOOR32.SYS drop file said about the caller's link, for choosing
// the link when the command line does not.
enum Door32Comm : uint8_t {
  DOOR32_LOCAL = 0,
  DOOR32_SERIAL = 1,
  DOOR32_TELNET = 2
};
struct Door32Link {
  uint8_t present;  // 1 once a DOOR32.SYS file was read
  uint8_t comm;     // Door32Comm
  int32_t handle;   // socket or serial handle
  uint8_t telnet;   // 1: the socket speaks telnet (not a raw socket)
};

extern Door32Link door32_link;

// Reads the drop file: DORINFO format, or DOOR32.SYS when the file's name
// is DOOR32.SYS in any case.  Fills *info, CTL_COM_PORT, CTL_ANSI and
// time_end (the minutes held to 0 to 1440); 0 when read, 1 when it cannot
// be opened or read, or has no number on its minutes line (line 12, or 9
// of DOOR32.SYS), with share_failure_reason() saying which.
int read_dorinfo(const char* path, UserInfo* info);
// Puts user_info and door32_link back to zero.
void user_info_reset();

/* exitinfo.cpp: the BBS's exit-information record */

enum { EXITINFO_V1_SIZE = 1493, EXITINFO_V2_SIZE = 2363 };

// Where the door's fields lie in each layout.
struct ExitLayout {
  uint16_t size;
  uint16_t event_at;  // short text: length byte, "HH:MM"
  uint16_t used_at;   // signed word: minutes used
  uint16_t left_at;   // signed word: minutes left
  uint16_t stamp_at;  // short text: length byte, "HH:MM"
  uint16_t chat_at;   // byte: chat requested
};

extern const ExitLayout exit_layouts[2];  // BBS_VERSION 1, BBS_VERSION 2

// The record as read at start-up, one image per layout.
struct ExitRecord {
  uint8_t v1[EXITINFO_V1_SIZE];
  uint8_t v2[EXITINFO_V2_SIZE];
};

extern ExitRecord exit_record;

// The layout and image chosen by CTL_BBS_TYPE (172: version 2, else 1).
const ExitLayout* exit_layout();
uint8_t* exit_image();
// Reads the record, sets event_time (the next time the local clock reads
// the event's HH:MM) and CTL_EVENT_KNOWN, left clear when the event text
// is empty or names a time no clock shows; 0 or 1 (with
// share_failure_reason() saying why).  Once read, every fatal ending
// writes the record back first (log_set_fatal_hook), and the MODUSER file
// and WWIV's user record with it; with no exit record configured the MODUSER
// file alone.
int read_exitinfo(const char* path);
// Writes the record back in place with the caller's minutes left: the
// BBS's own file (same inode, owner, mode and links), one write of the
// whole image at its start, never shortened, then flushed to the disk.
// 0 when written, 1 when it cannot be opened or written (a write-protected
// or held file, a full disk), with exitinfo_error() the line to log.
int write_exitinfo(const char* path);
const char* exitinfo_error();
void exit_record_reset();

/* moduser.cpp: the caller's time change for the BBS to read back */

// The net change of the caller's time so far, in whole minutes.
int32_t moduser_minutes();
// Replaces path whole with line 1 "0", lines 2 to 8 empty and line 9 the
// minutes; nothing for an empty path.  0 when written (or none), 1 when
// it could not be, with moduser_error() the line to log.
int write_moduser(const char* path);
const char* moduser_error();
// From start-up's reading of the exit record on, until write_moduser, a
// fatal ending writes the file too (read_exitinfo arms it).
void moduser_arm();
int moduser_armed();
void moduser_reset();

/* wwivrecord.cpp: a WWIV user record's time field, checked */

// WWIV 5.x's user list: user N's 1024-byte record at N x 1024, the name
// (upper case, NUL-terminated) at its start, the extra time (seconds, a
// little-endian IEEE float; WWIV's time bank and the sysop's time keys
// change it) at 872.
enum {
  WWIV_RECORD_SIZE = 1024,
  WWIV_NAME_AT = 0,
  WWIV_NAME_SIZE = 31,
  WWIV_EXTRATIME_AT = 872,
  WWIV_MAX_USER = 9999999,
};

struct WwivTimeChange {
  float old_seconds;
  float new_seconds;
  uint8_t bytes[4];  // the field's new bytes, as stored
};

// Checks a record read at the caller's place (got bytes of it): whole, its
// name the caller's (ignoring case and trailing blanks), its extra time a
// finite number that stays one with seconds added.  0 with *change filled,
// or 1 with reason[] saying which check failed.
int wwiv_time_change(const uint8_t* record, size_t got, const char* caller,
                     int32_t seconds, WwivTimeChange* change, char* reason,
                     size_t len);
// The user number on line 1 of chain.txt (the line's n bytes, without its
// line end): decimal, 1 to WWIV_MAX_USER, blanks around it.  0, or 1.
int wwiv_chain_user(const char* text, size_t n, int32_t* number);

/* wwivuser.cpp: the caller's time in WWIV's user list */

// The session's net change of the caller's time, in seconds.
int32_t wwiv_time_seconds();
// Adds it to the caller's record in user_path (WWIV_USER_FILE), the user
// number read from chain_path (--wwiv-chain): one 4-byte write in place,
// then flushed, after every check has passed; nothing when neither is set.
// 0 when written (or none wanted), 1 when a check failed or the write did,
// with wwiv_time_error() the line to log; nothing is written then.
int write_wwiv_time(const char* user_path, const char* chain_path);
const char* wwiv_time_error();
// From start-up's reading of the caller's time until write_wwiv_time, a
// fatal ending applies the change too (read_exitinfo arms it).
void wwiv_time_arm();
int wwiv_time_armed();
void wwiv_time_reset();

/* exit.cpp: time warnings and the way out of the door */

// Shows each due warning once per run, then redraws prompt kind.
void warn_time_left(int16_t prompt_kind);
// Shows why the door ends, cuts surplus time before an event, writes the
// exit record, restores the screen, releases the link, exit code 1.
[[noreturn]] void door_exit();
// Clears the once-only warning flags and the mark of a begun exit (tests).
void warnings_reset();
// For every wait on a file (a retry pause, the bank file, a lock): once the
// line is hung up or a hang-up signal has come, the door leaves through the
// carrier exit, which writes the exit record.  Inside door_exit it does
// nothing: the exit's own waits go on to their bound, never start it again.
void leave_if_hung_up();
// 1 once door_exit has begun: a hang-up seen in its own waits (a message's
// key, a file) lets it go on instead of starting it again.
int door_exit_begun();

/* bank.cpp: handing surplus minutes to a time bank */

#pragma pack(push, 1)
struct BankRecord {
  uint8_t used;         // 1
  char user_name[50];   // zero-terminated
  int16_t minutes;      // surplus minutes
  char product[20];     // zero-terminated
  int32_t when;         // calendar seconds of the hand-over
  uint8_t unused[128];  // zeros
};
#pragma pack(pop)
static_assert(sizeof(BankRecord) == 205);
static_assert(offsetof(BankRecord, minutes) == 51);
static_assert(offsetof(BankRecord, product) == 53);
static_assert(offsetof(BankRecord, when) == 73);

// Hands minutes to the configured bank; nothing for BANK_NONE.  Ends the
// program through log_error when THEBANK.EXT cannot be opened.
void hand_over_surplus(int32_t minutes);
// Stamps the record and stores it in bank_path's ORV-BANK.EXT, in the
// first free slot or at the end.  0, or the failure's error code.
int deposit_bank_record(BankRecord* record, const char* bank_path);
