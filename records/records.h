// The game records: the record kept in HOLDDRAW.DAT and shared by every
// node (monthly best and worst tables, all-time records, the last royal
// flush, profit totals), the update lock that serialises every change to
// it, the score-table update, the score bulletins and the parts every web
// page of the door is made of.  The screens that show the records live in
// app/ (app/screens.h).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

/* gamedata.cpp: the record, its file and the monthly reset */

enum {
  GAME_DATA_SIZE = 2488,
  GAME_DATA_VERSION = 1,
  SCORE_SLOTS = 11,   // slots 0 to 9 ranked, slot 10 the spill slot
  SCORE_RANKED = 10,  // slots that take part in the ranking
  SCORE_SHOWN = 5,    // places shown on screens and bulletins
  SCORE_NAME_SIZE = 40,
  SCORE_DATE_SIZE = 30,
  GAME_DATA_RESERVED = 588,
};

// The file is this record byte for byte: packed, little-endian.  Texts are
// NUL-terminated inside their fields; an empty name marks an unused slot or
// record.  Months run 0 (January) to 11, years count from 1900, profits are
// minutes from the player's side (positive: the player gained time).
#pragma pack(push, 1)
struct GameData {
  uint8_t version;       // always GAME_DATA_VERSION
  int32_t stamp_time;    // time of the last monthly reset (Unix seconds)
  int32_t total_profit;  // every session ever recorded; never shown
  int32_t month_profit;  // this month's sessions
  int16_t table_month;   // the month the monthly tables belong to
  char top_name[SCORE_SLOTS][SCORE_NAME_SIZE];
  int32_t top_profit[SCORE_SLOTS];
  char top_date[SCORE_SLOTS][SCORE_DATE_SIZE];
  uint8_t top_game[SCORE_SLOTS];
  char worst_name[SCORE_SLOTS][SCORE_NAME_SIZE];
  int32_t worst_profit[SCORE_SLOTS];
  char worst_date[SCORE_SLOTS][SCORE_DATE_SIZE];
  uint8_t worst_game[SCORE_SLOTS];
  char best_ever_name[SCORE_NAME_SIZE];
  int32_t best_ever_profit;
  char best_ever_date[SCORE_DATE_SIZE];
  int16_t best_ever_month;
  int16_t best_ever_year;
  uint8_t best_ever_game;
  char worst_ever_name[SCORE_NAME_SIZE];
  int32_t worst_ever_profit;
  char worst_ever_date[SCORE_DATE_SIZE];
  int16_t worst_ever_month;
  int16_t worst_ever_year;
  uint8_t worst_ever_game;
  char royal_name[SCORE_NAME_SIZE];
  char royal_date[SCORE_DATE_SIZE];
  int16_t royal_month;
  int16_t royal_year;
  uint8_t royal_game;
  uint16_t hand_count;  // reserved counter, zeroed by every monthly reset
  uint8_t reserved[GAME_DATA_RESERVED];  // kept as read
};
#pragma pack(pop)

static_assert(std::endian::native == std::endian::little,
              "GameData is stored as it lies in memory: little-endian only");
static_assert(sizeof(GameData) == GAME_DATA_SIZE);
static_assert(offsetof(GameData, version) == 0);
static_assert(offsetof(GameData, stamp_time) == 1);
static_assert(offsetof(GameData, total_profit) == 5);
static_assert(offsetof(GameData, month_profit) == 9);
static_assert(offsetof(GameData, table_month) == 13);
static_assert(offsetof(GameData, top_name) == 15);
static_assert(offsetof(GameData, top_profit) == 455);
static_assert(offsetof(GameData, top_date) == 499);
static_assert(offsetof(GameData, top_game) == 829);
static_assert(offsetof(GameData, worst_name) == 840);
static_assert(offsetof(GameData, worst_profit) == 1280);
static_assert(offsetof(GameData, worst_date) == 1324);
static_assert(offsetof(GameData, worst_game) == 1654);
static_assert(offsetof(GameData, best_ever_name) == 1665);
static_assert(offsetof(GameData, best_ever_profit) == 1705);
static_assert(offsetof(GameData, best_ever_date) == 1709);
static_assert(offsetof(GameData, best_ever_month) == 1739);
static_assert(offsetof(GameData, best_ever_year) == 1741);
static_assert(offsetof(GameData, best_ever_game) == 1743);
static_assert(offsetof(GameData, worst_ever_name) == 1744);
static_assert(offsetof(GameData, worst_ever_profit) == 1784);
static_assert(offsetof(GameData, worst_ever_date) == 1788);
static_assert(offsetof(GameData, worst_ever_month) == 1818);
static_assert(offsetof(GameData, worst_ever_year) == 1820);
static_assert(offsetof(GameData, worst_ever_game) == 1822);
static_assert(offsetof(GameData, royal_name) == 1823);
static_assert(offsetof(GameData, royal_date) == 1863);
static_assert(offsetof(GameData, royal_month) == 1893);
static_assert(offsetof(GameData, royal_year) == 1895);
static_assert(offsetof(GameData, royal_game) == 1897);
static_assert(offsetof(GameData, hand_count) == 1898);
static_assert(offsetof(GameData, reserved) == 1900);

// The one record of the run, all zero at start.  The score screens read it
// after refresh_game_data.
extern GameData game_data;

// The file's name inside door_path; it is never looked for elsewhere.
extern const char GAME_DATA_FILE[];

// Fills game_data from HOLDDRAW.DAT, or starts a new record (nothing
// written) when there is no file.  A file whose version byte is not 1, or
// whose size is not the record's (an empty one too), ends the program
// through log_error and is left as it is; so does a file that
// is there but cannot be read, and a door directory that does not exist.
// 1 when it started a new record, else 0.
int load_game_data();
// The same for the score screens, which only show the record: a file that
// load_game_data would refuse (or cannot read) is noted in the log once
// for that version of it and game_data is left as it was; a file that has
// gone leaves a new record.  0 when it took the file as it stands, 1 when
// it kept game_data.
int reload_game_data();
// Replaces HOLDDRAW.DAT with game_data: written to a new file of its own
// beside it (replacement_open), flushed to disk and renamed over it, under
// the update lock (taken here when the caller does not hold it), so the
// file on disk is always either the old or the new complete record; the
// directory's entry reaches the disk before the door ends.  A failure ends
// the program through log_error with the old file untouched; a caller who
// hung up while the door waited for the lock leaves the file as it was.
void save_game_data();
// 1 when HOLDDRAW.DAT is not the version game_data was last loaded from or
// saved to (another node or the records tool has replaced it, or it has
// appeared or gone), else 0.  Reads no data and takes no lock.
int game_data_changed_on_disk();
// Starts new monthly tables for the current month (profits, date texts
// and the spill slot are left as they are).
void reset_month();
// Whether the calendar month (year and month, local time) is later than
// the tables' own: table_month in the year of stamp_time, the reset that
// started them.  A clock stepped back never makes it so; a record a year
// old does.
int tables_month_passed();
// reset_month when tables_month_passed; 1 when it reset the tables.
int reset_month_if_passed();
// The four-digit year of the month d's tables belong to, as
// tables_month_passed reads it: the year of their reset in local time, or
// the one beside it when the reset was read in another time zone (a reset
// at 23:30 on 31 December here that started a January's tables).
int table_year(const GameData& d);
// Zeroes game_data as at program start (tests).
void game_data_reset();

/* lock.cpp: the update lock shared by every copy of the door */

// Every read-change-write of HOLDDRAW.DAT runs between game_data_lock and
// game_data_unlock: load_game_data, the change, save_game_data (and, at
// the end of a session, write_bulletins).  The lock is an exclusive lock on
// HOLDDRAW.LCK in door_path (never elsewhere); the operating system drops
// it when a process dies, so no lock outlives its holder.  While another
// node holds it the wait blocks until that node lets go, for at most the
// 25-second window; a hang-up cuts the wait short (after a grace of half a
// second, counted from the first wait that saw it).  Calls nest (only the
// outermost takes and drops the file).  Never wait for the caller while
// holding it; the score screens never take it.  A lock file that cannot be
// made or a file system that cannot lock ends the program through
// log_error, naming the file.
enum GameLock {
  GAME_LOCK_TAKEN = 0,
  GAME_LOCK_HUNG_UP = 1,  // the caller is gone: leave without the change
  GAME_LOCK_GAVE_UP = 2,  // still held by another when the window passed
};
int game_data_lock();
// The same with a window of window_ms (a save helper, which no caller
// waits for, waits longer).
int game_data_lock_within(int window_ms);
// game_data_lock for a change of the record: 0 with the lock held; 1 when
// the caller hung up while the door waited (the change is left out and the
// door leaves by its lost carrier).  Held by another past the window: a
// fatal error that says so, naming the lock file.
int game_data_lock_or_fail();
void game_data_unlock();
// 1 while this process holds the lock.
int game_data_locked();
// At the door's start: an existing lock file that this door could not use
// (its mode keeps a node of the group out, a link, not a regular file)
// ends the door through log_error now, naming the file and what to change,
// rather than at the end of the caller's session.  A missing one is made
// when first needed; a disk that takes no writes is the save's to report.
void game_data_lock_check();
// Drops the lock and forgets the nesting (tests).
void game_data_lock_reset();

/* update.cpp: the three changes of the record, each a locked sequence */

// Start-up: load; when the tables' month has passed, reset the monthly
// tables and save at once.  Every locked save of a session or a royal
// flush checks the month again on the record it loads, so a session that
// ends after midnight of the 1st opens the new month's tables.
// With the lock held by another program past the window the door goes on
// with the new month's tables in memory (a note in the log): the file is
// left to the next save's check.
void update_month_at_start();
// Every ending of the run: a session that dealt a hand and is not entered
// yet is handed to a helper like a finished one, at most once, so that
// neither a hang-up nor another program holding the lock drops it.
void update_at_exit();
// A finished session is entered by a helper process, so that the caller's
// next key does not wait for the lock or the disk; game_data gets the
// session at once for the score screens.  Every change gets a helper of
// its own as it comes (up to 16 saving at once; more wait in a queue).  A
// helper takes the update lock (load, the changes, save, bulletins, the
// removal of leftovers), waiting for it up to 75 seconds; when another
// program holds it longer the helper notes in the log each change it gave
// up.  It ignores hang-ups and stop signals and outlives its door.  A
// helper that failed otherwise ends the door with its message at the next
// look.
void update_after_session_in_background();
// A look at the helpers without waiting: those that ended are reaped (and
// the record reloaded when nothing of this door is left to save), and
// waiting changes get their helper.  The menu and session prompts call it
// before each key wait.
void update_saves_tick();
// Waits until every helper has ended (the record and the bulletins on
// disk), ending the door with a helper's message if one failed.  It waits
// at most the 25-second window, and after a hang-up only for the hang-up's
// grace; then every waiting change is handed to a helper, and the helpers
// still saving finish on their own after the door has gone.  door_exit
// calls it.
void update_wait_for_saves();
// Ends any helper still running and forgets them (tests).
void update_saves_reset();
// Before a score or statistics screen: the record as it stands.  When every
// session of this door is on disk and another node has changed the file
// since the door last read it, the record is read again (a shared read,
// without the update lock); while a helper is still saving, game_data
// already holds this door's sessions and is shown as it is.
void refresh_game_data();
// A royal flush: the five royal-flush fields set for the caller (with the
// fake-mode prefix) at the current time, in game_data at once and on disk
// by a helper, as a finished session is.
void update_royal_flush();
// The royal flush's date text: "%2d:%2.2d, %d%s" (hour, minute, day and
// its suffix), e.g. " 9:05, 2nd".
void royal_date_text(const struct tm* when, char* out, size_t out_len);

/* tables.cpp: entering a finished session into the tables */

// The day's English ordinal suffix: "st", "nd", "rd" or "th".
const char* day_suffix(int day);
// A table entry's date text: "%2d:%2.2d, %2d%s", e.g. " 9:05,  2nd".
void session_date(const struct tm* when, char* out, size_t out_len);
// The name a session is recorded under: user_name, behind "F-" in fake
// mode, cut to fit the 40-byte field.
void entry_name(char* out, size_t out_len);
// The same for a caller named name, fake or not (the records tool).
void entry_name_for(const char* name, int fake, char* out, size_t out_len);
// Copies a text field of a record (NUL-terminated, or filling the field)
// for showing to callers: at most size bytes, each control byte (below 32,
// or 127) shown as a space, cut to out_len - 1.
void copy_field_text(const char* field, size_t size, char* out, size_t out_len);
// One place of a monthly table as shown to callers, fields cleaned.
struct ScoreRow {
  char name[SCORE_NAME_SIZE];
  char date[SCORE_DATE_SIZE];
  int32_t profit;
  int game;
};
// Fills row with place (0-based) of the best table (best != 0) or the worst
// one.  0, or 1 when the place is empty.
int score_row(int best, int place, ScoreRow* row);
// 1 when two callers' names are the same but for the case of letters and
// blanks after them ("ALICE " and "Alice"): a BBS's user list, a drop
// file and the tables may each write a name its own way.
int caller_names_match(const char* a, const char* b);
// 1 when a record's name field holds exactly name (not empty).
int field_is_name(const char* field, const char* name);
// Takes every ranked place held by name out of the best table (best != 0)
// or the worst one, as if those sessions had never been entered: the
// places below move up in their order, gaps left by a damaged file close
// too, and the freed places at the end are emptied whole; a table where
// name holds no place is left as it is.  The spill slot is never moved up
// (it is no place); holding name, it is emptied.  Returns how many places
// were taken out.
int remove_table_name(int best, const char* name);
// Enters play_state's session (session_profit, game_type, fake_mode) for
// user_name into both monthly tables, the all-time records (not in fake
// mode) and the profit totals.  Works in memory only; call it between
// load_game_data and save_game_data.
void record_session();

/* bulletin.cpp: the plain-text, ANSI and HTML score bulletins */

// The bulletins, as write_bulletins reports the ones it could not write.
enum { BULLETIN_ASCII = 1, BULLETIN_ANSI = 2, BULLETIN_HTML = 4 };
// Rewrites the plain bulletin (ascii_score_path), then the ANSI one
// (ansi_score_path), in DOS text mode from game_data, then, when
// html_score_path is set, the web page: HTML5 in UTF-8, with the BBS's
// name (BBS_NAME, else the drop file's), both tables in the ANSI
// bulletin's colours, the all-time records, the last royal flush, the
// month's total and the time it was written; every text escaped, no script
// and nothing loaded from elsewhere, laid out for a phone and a desktop.  Each
// is written to a new file of its own beside it and renamed over it, so the BBS
// never shows a half-written bulletin; being rewritten from the record
// after every session, they reach the disk once before the program ends,
// not while the update lock is held.  A bulletin that cannot be written is
// skipped and the others are still written.  Returns 0, or the BULLETIN_
// bits of those that could not be written.
int write_bulletins();
// Why the bulletin of bit could not be written by the last write_bulletins
// (empty when it was).
const char* bulletin_failure_reason(int bit);
// How a bulletin file is written: plain text or ANSI in DOS text mode, or
// a web page.
enum BulletinStyle {
  BULLETIN_PLAIN_TEXT = 0,
  BULLETIN_ANSI_TEXT = 1,
  BULLETIN_WEB_PAGE = 2,
};
enum { BULLETIN_REASON_SIZE = 400 };
// One bulletin file: its BULLETIN_ bit, its BulletinStyle and its path.
struct BulletinFile {
  int bit;
  int style;
  const char* path;
};
// Writes each of files[0..n) through write(stream, style, context) to a new
// file of its own beside its path (DOS text mode, or UTF-8 bytes as they
// are for a page; made for the BBS and its web server to read,
// FILE_READERS) and renames it over the path, so the BBS never shows a
// half-written one; one that cannot be written (an empty path among them)
// is left as it was, its reason in reasons[i] (empty for the others), and
// the rest are still written.  0, or the bits of those not written.
int bulletin_write_files(const BulletinFile* files, int n,
                         void (*write)(FILE*, int, const void*),
                         const void* context,
                         char (*reasons)[BULLETIN_REASON_SIZE]);
// A text bulletin's first bytes: the caller's screen cleared (a form feed
// without ANSI), a blank row, and with ANSI the heading's bright yellow.
void bulletin_text_begin(FILE* f, int ansi);
// Its last bytes: with ANSI, the colours back to the terminal's own.
void bulletin_text_end(FILE* f, int ansi);
// The door's answer to write_bulletins' failures: the old bulletin stays
// and the sysop reads a note in the log naming the file and the reason.
void note_bulletin_failures(int failed);

/* page.cpp: the parts of the door's web pages */

// Every page of the door (the score page, the league's) is made of these,
// in this order: page_begin, sections of tables or lists, page_end.  Every
// text is escaped; a page holds no script and loads nothing from
// elsewhere; the style sheet lays it out for a phone and a desktop alike.

// A text from the record, a packet or the door: CP437 as UTF-8, and every
// character that means something to HTML as its reference.
void page_text(FILE* f, const char* text);
// A text the sysop or a BBS wrote (a BBS's or a league's name): taken as
// UTF-8 when it is that, else as CP437; escaped either way.
void page_sysop_text(FILE* f, const char* text);
// The style sheet's class for a profit: the ANSI bulletins' colour.
const char* page_profit_class(int32_t profit);
// The page's head (its title "PRODUCT WHAT", an em dash and NAME) and its
// header: NAME large (both left out when NAME is empty), "PRODUCT
// VVERSION WHAT" and the credits.
void page_begin(FILE* f, const char* what, const char* name);
// The foot with the time the page was written, and the page's end.
void page_end(FILE* f);
// A section under its heading, and its end.
void page_section(FILE* f, const char* heading);
void page_section_end(FILE* f);
// A line saying a table or a record is empty ("No sessions yet.").
void page_nothing(FILE* f, const char* text);
// A column of a table: its heading (and its label in the phone's layout),
// numbers (right-aligned) or not, its cells' class and its width's class
// (null: the column takes a share of the room left).
struct PageColumn {
  const char* label;
  int number;
  const char* cell;
  const char* width;
};
// A cell's text, and whether the sysop wrote it (page_sysop_text) or not.
struct PageCell {
  const char* text;
  int sysop;
};
// A table of places: its columns, then one row per place in its profit's
// colour, then its end.
void page_table_begin(FILE* f, const PageColumn* columns, int n);
void page_row(FILE* f, const PageColumn* columns, int n, int32_t profit,
              const PageCell* cells);
void page_table_end(FILE* f);
// A section of records: titles (page_term), each followed by its detail
// between page_detail_begin (with its class, or null) and page_detail_end.
void page_list_begin(FILE* f, const char* heading);
void page_term(FILE* f, const char* title);
void page_detail_begin(FILE* f, const char* cls);
void page_detail_end(FILE* f);
// A detail saying nobody holds the record: "None yet.".
void page_none_yet(FILE* f);
void page_list_end(FILE* f);
