// The records tool's command line and its commands: reading the node's
// configuration for DOOR_PATH and the bulletins, loading the record, and
// for every change the door's own sequence (update lock, load, change,
// save, bulletins); the month's copy that reset-month keeps.  A file that
// cannot be used ends the run through the door's error path, turned here into a
// message and exit code 1.
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "app/app.h"
#include "app/screens.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "league/league.h"
#include "platform/platform.h"
#include "records/records.h"
#include "recordtool/recordtool.h"

namespace {

const char PROGRAM[] = "holddraw-records";

enum Command {
  CMD_SHOW,
  CMD_JSON,
  CMD_REMOVE,
  CMD_RESET_MONTH,
  CMD_BULLETINS,
  CMD_LEAGUE_KEYGEN,
  CMD_LEAGUE_SEND,
  CMD_LEAGUE_TOSS,
};

struct CommandSpec {
  const char* word;
  Command command;
};

const CommandSpec commands[] = {
    {"show", CMD_SHOW},
    {"json", CMD_JSON},
    {"remove", CMD_REMOVE},
    {"reset-month", CMD_RESET_MONTH},
    {"bulletins", CMD_BULLETINS},
    {"league-keygen", CMD_LEAGUE_KEYGEN},
    {"league-send", CMD_LEAGUE_SEND},
    {"league-toss", CMD_LEAGUE_TOSS},
};

struct Request {
  const char* config = nullptr;
  Command command = CMD_SHOW;
  int have_command = 0;
  const char* name = nullptr;
  int fake = 0;
};

// Where the door's error path reports to, and the file being worked on.
FILE* error_stream = nullptr;
char subject[SHARED_PATH_MAX];

void set_subject(const char* path) {
  std::snprintf(subject, sizeof subject, "%s", path);
}

// The door's records and configuration code end through log_error: here
// that is a message naming the file and exit code 1, with no log written.
void fail_with_file(const char* message) {
  FILE* err = error_stream ? error_stream : stderr;
  // A message that names a file of the door directory already needs no
  // other name in front.
  int named = std::strstr(message, subject) != nullptr ||
              (settings.door_path[0] != 0 &&
               std::strstr(message, settings.door_path) != nullptr);
  if (subject[0] != 0 && !named)
    std::fprintf(err, "%s: %s: %s\n", PROGRAM, subject, message);
  else
    std::fprintf(err, "%s: %s\n", PROGRAM, message);
  std::fflush(stdout);
  platform_exit(1);
}

[[noreturn]] void fail_lock() {
  std::fprintf(error_stream,
               "%s: %sHOLDDRAW.LCK: another program held the update lock "
               "too long; nothing was changed\n",
               PROGRAM, settings.door_path);
  platform_exit(1);
}

// Run by root, the tool uses only files that root alone can change: a
// configuration or a directory that another user may change could aim
// root's writes anywhere.  Ends the run naming the file, why, and whom to
// run the tool as instead.
[[noreturn]] void refuse_as_root(const char* path) {
  // The BBS's user owns the door directory, or the one that holds the
  // file; whoever owns a planted file is not the one to suggest first.
  char user[64] = "USER";
  char dir[SHARED_PATH_MAX];
  if (parent_of(path, dir, sizeof dir) != 0) dir[0] = 0;
  const char* owners[] = {settings.door_path, dir, path};
  for (const char* owner_of : owners) {
    if (owner_of[0] != 0 && share_owner_name(owner_of, user, sizeof user) == 0)
      break;
  }
  std::fprintf(error_stream,
               "%s: %s: %s; run by root, this tool uses only files that root "
               "alone can change: run it as the BBS's user instead (sudo -u "
               "%s %s ...)\n",
               PROGRAM, path, share_failure_reason(), user, PROGRAM);
  platform_exit(1);
}

// Root's rule for each file a change writes: the record (with the lock
// and the league's record beside it), every bulletin, and for the league's
// commands its key, its bulletins and the mailer's directories (each
// checked as the directory its files go into).
void check_root_writes(const char* data_path, int league) {
  if (share_root_may_use(data_path, 0) != 0) refuse_as_root(data_path);
  const char* files[] = {settings.ascii_score_path,  settings.ansi_score_path,
                         settings.html_score_path,   settings.league_key,
                         settings.league_ascii_path, settings.league_ansi_path,
                         settings.league_html_path};
  for (size_t i = 0; i < sizeof files / sizeof files[0]; i++) {
    if (i >= 3 && !league) break;
    if (files[i][0] != 0 && share_root_may_use(files[i], 0) != 0)
      refuse_as_root(files[i]);
  }
  if (!league) return;
  for (const char* dir : {settings.league_outbound, settings.league_inbound}) {
    char inside[SHARED_PATH_MAX];
    int n = std::snprintf(inside, sizeof inside, "%s.", dir);
    if (dir[0] != 0 && n > 0 && n < static_cast<int>(sizeof inside) &&
        share_root_may_use(inside, 0) != 0)
      refuse_as_root(dir);
  }
}

int bad_usage(FILE* err, const char* what, const char* arg) {
  std::fprintf(err, "%s: %s%s%s\n", PROGRAM, what, arg ? ": " : "",
               arg ? arg : "");
  std::fprintf(err, "Try %s --help.\n", PROGRAM);
  return 2;
}

// Returns -1 to go on, else the exit code.
int parse(int argc, char** argv, Request* r, FILE* out, FILE* err) {
  int words = 0;
  int options_end = 0;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!options_end && a[0] == '-' && a[1] == '-') {
      if (!std::strcmp(a, "--help")) {
        records_usage(out);
        return 0;
      }
      if (!std::strcmp(a, "--fake")) {
        r->fake = 1;
        continue;
      }
      if (!std::strcmp(a, "--")) {
        options_end = 1;
        continue;
      }
      return bad_usage(err, "unknown option", a);
    }
    if (words == 0) {
      r->config = a;
    } else if (words == 1) {
      for (const CommandSpec& c : commands)
        if (!std::strcmp(a, c.word)) {
          r->command = c.command;
          r->have_command = 1;
        }
      if (!r->have_command) return bad_usage(err, "unknown command", a);
    } else if (words == 2 && r->command == CMD_REMOVE) {
      r->name = a;
    } else {
      return bad_usage(err, "too many arguments", a);
    }
    words++;
  }
  if (!r->config) return bad_usage(err, "no configuration file given", nullptr);
  if (!r->have_command) return bad_usage(err, "no command given", nullptr);
  if (r->command == CMD_REMOVE && (!r->name || !r->name[0]))
    return bad_usage(err, "remove needs the player's name", nullptr);
  if (r->fake && r->command != CMD_REMOVE)
    return bad_usage(err, "--fake belongs to remove", nullptr);
  return -1;
}

// Reports the bulletins that could not be written; 0 when all were.
int report_bulletins(int failed, FILE* out, FILE* err) {
  struct Bulletin {
    int bit;
    const char* path;
  };
  const Bulletin all[] = {{BULLETIN_ASCII, settings.ascii_score_path},
                          {BULLETIN_ANSI, settings.ansi_score_path},
                          {BULLETIN_HTML, settings.html_score_path}};
  int bad = 0;
  for (const Bulletin& b : all) {
    if (b.path[0] == 0) continue;
    if (failed & b.bit) {
      std::fprintf(err, "%s: %s: the bulletin could not be written (%s)\n",
                   PROGRAM, b.path, bulletin_failure_reason(b.bit));
      bad = 1;
    } else {
      std::fprintf(out, "Bulletin written: %s\n", b.path);
    }
  }
  return bad;
}

// What a change made of the record.
enum Change {
  CHANGE_NONE = 0,     // nothing to save; the bulletins are rewritten
  CHANGE_MADE = 1,     // saved, then the bulletins
  CHANGE_NOTHING = 2,  // nothing was there to change: no file is touched
};

// The exit code of a remove that found nothing held by the name.
constexpr int EXIT_NOTHING_HELD = 3;

// Load, change, save and rewrite the bulletins under the update lock, as
// the door does.
int locked_change(Change (*change)(const Request&, FILE*), const Request& r,
                  const char* data_path, FILE* out, FILE* err) {
  set_subject(data_path);
  if (game_data_lock()) fail_lock();
  load_game_data();
  Change changed = change(r, out);
  if (changed == CHANGE_NOTHING) {
    game_data_unlock();
    return EXIT_NOTHING_HELD;
  }
  if (changed == CHANGE_MADE) save_game_data();
  int failed = write_bulletins();
  game_data_unlock();
  return report_bulletins(failed, out, err);
}

Change do_remove(const Request& r, FILE* out) {
  int removed = remove_player(r.name, r.fake, out);
  if (removed == 0) {
    std::fprintf(out,
                 "Nothing held by %s%s: the record and the bulletins are "
                 "unchanged.\n",
                 r.fake ? "F-" : "", r.name);
    return CHANGE_NOTHING;
  }
  std::fprintf(out, "%d removed; the profit totals stay.\n", removed);
  return CHANGE_MADE;
}

enum { MONTH_COPIES_MAX = 99 };

// The name the emptied tables are kept under, beside the record: the
// month they belong to, and a number after it when that name is taken
// (a second reset in one month), so no earlier copy is ever replaced.
void month_copy_path(char* out, size_t len) {
  int n = std::snprintf(out, len, "%s%s.%04d-%02d", settings.door_path,
                        GAME_DATA_FILE, table_year(game_data),
                        game_data.table_month + 1);
  if (n < 0 || static_cast<size_t>(n) >= len)
    fail_with_file("the name of the month's copy is too long");
  size_t base = static_cast<size_t>(n);
  for (int i = 2; path_exists(out); i++) {
    n = std::snprintf(out + base, len - base, ".%d", i);
    if (n < 0 || static_cast<size_t>(n) >= len - base)
      fail_with_file("the name of the month's copy is too long");
    if (i > MONTH_COPIES_MAX)
      fail_with_file("no free name for the month's copy; nothing was reset");
  }
}

// The record as it stands, with the tables about to be emptied, written
// whole and flushed to the disk before anything is reset.
// 0, or 1 when the name was taken meanwhile (by a file or a link: nothing
// is written over either).
int keep_month_copy(const char* path) {
  Replacement copy;
  int bad = replacement_open(path, "wb", &copy, FILE_NODES_ONLY);
  if (!bad) {
    size_t put = std::fwrite(&game_data, 1, sizeof game_data, copy.stream);
    bad = replacement_commit_new(&copy, put != sizeof game_data);
    if (bad && errno == EEXIST) return 1;
  }
  if (bad) {
    char message[SHARED_PATH_MAX + 200];
    std::snprintf(message, sizeof message,
                  "%s: the month's copy could not be written (%s); nothing "
                  "was reset",
                  path, share_failure_reason());
    fail_with_file(message);
  }
  return 0;
}

Change do_reset_month(const Request&, FILE* out) {
  char copy[SHARED_PATH_MAX];
  do month_copy_path(copy, sizeof copy);
  while (keep_month_copy(copy));
  std::fprintf(out, "The tables of %s %d are kept in %s.\n",
               month_name(game_data.table_month), table_year(game_data), copy);
  reset_month();
  std::fprintf(out, "New monthly tables started for %s %d.\n",
               month_name(game_data.table_month), table_year(game_data));
  return CHANGE_MADE;
}

Change do_nothing(const Request&, FILE*) {
  return CHANGE_NONE;
}

}  // namespace

void records_usage(FILE* out) {
  std::fputs(
      "Usage: holddraw-records CONFIG COMMAND [ARG]\n"
      "The shared game record (HOLDDRAW.DAT in the configuration's "
      "DOOR_PATH):\n"
      "  show               the month's tables, the all-time records, the "
      "last royal\n"
      "                     flush and the profit totals as text\n"
      "  json               the whole record as one JSON document\n"
      "  remove NAME        take every place and record NAME holds out of "
      "the\n"
      "                     tables and records (the profit totals stay); "
      "case and\n"
      "                     trailing blanks do not count\n"
      "  remove --fake NAME the same for NAME's fake-mode entries (F-NAME)\n"
      "  reset-month        keep the record in HOLDDRAW.DAT.YYYY-MM, then "
      "start new\n"
      "                     monthly tables now, as the door does at a new "
      "month\n"
      "  bulletins          rewrite the score bulletins from the record\n"
      "The league (LEAGUE_FILE, LEAGUE_SYSTEM, LEAGUE_KEY, LEAGUE_OUTBOUND,\n"
      "LEAGUE_INBOUND and the LEAGUE_*_FILE bulletins in CONFIG):\n"
      "  league-keygen      make this system's key pair (LEAGUE_KEY) and "
      "print the\n"
      "                     public key line for the league coordinator\n"
      "  league-send        write this month's signed score packet for the "
      "hub\n"
      "  league-toss        take the packets in LEAGUE_INBOUND into "
      "HOLDDRAW.LEA,\n"
      "                     refused ones to bad/ beside it; the hub sends "
      "the\n"
      "                     standings back\n"
      "Changes take the door's update lock, so nodes may play meanwhile; "
      "each is\n"
      "followed by new bulletins.  Only DOOR_PATH, ANSI_SCORE_FILE,\n"
      "ASCII_SCORE_FILE, HTML_SCORE_FILE and the LEAGUE_ keys are read from "
      "CONFIG.\n"
      "  --help             this text\n"
      "Run by root, it uses only a CONFIG and directories that root alone "
      "can change\n"
      "(else run it as the BBS's user: sudo -u USER holddraw-records ...).\n"
      "Exit codes: 0 done, 1 a file could not be used, 2 a bad command "
      "line,\n"
      "3 remove found nothing held by NAME (no file touched).\n",
      out);
}

int records_main(int argc, char** argv, FILE* out, FILE* err) {
  Request r;
  int code = parse(argc, argv, &r, out, err);
  if (code >= 0) return code;

  error_stream = err;
  log_error_set_hook(fail_with_file);
  settings_reset();
  set_subject(r.config);
  std::snprintf(settings.config_path, sizeof settings.config_path, "%s",
                r.config);
  if (std::strlen(r.config) >= sizeof settings.config_path)
    fail_with_file("the configuration file's name is too long");
  int root = share_is_root();
  if (root) {
    share_trust_root_only(1);
    if (share_root_may_use(r.config, 1) != 0) refuse_as_root(r.config);
  }
  read_records_configuration();
  init_identity_strings();

  char data_path[SHARED_PATH_MAX];
  std::snprintf(data_path, sizeof data_path, "%s%s", settings.door_path,
                GAME_DATA_FILE);
  set_subject(data_path);
  if (root && r.command != CMD_SHOW && r.command != CMD_JSON)
    check_root_writes(data_path, r.command == CMD_LEAGUE_KEYGEN ||
                                     r.command == CMD_LEAGUE_SEND ||
                                     r.command == CMD_LEAGUE_TOSS);

  switch (r.command) {
    case CMD_SHOW:
    case CMD_JSON: {
      // No data file yet is worth a word to the sysop, who may have named
      // the wrong directory.
      if (load_game_data())
        std::fprintf(err, "%s: %s: no record yet; the tables are empty\n",
                     PROGRAM, data_path);
      if (r.command == CMD_SHOW)
        print_records(out, data_path);
      else
        print_json(out);
      return 0;
    }
    case CMD_REMOVE:
      return locked_change(do_remove, r, data_path, out, err);
    case CMD_RESET_MONTH:
      return locked_change(do_reset_month, r, data_path, out, err);
    case CMD_BULLETINS:
      return locked_change(do_nothing, r, data_path, out, err);
    case CMD_LEAGUE_KEYGEN:
      return league_keygen(out, err);
    case CMD_LEAGUE_SEND:
      return league_send(out, err);
    case CMD_LEAGUE_TOSS:
      return league_toss(out, err);
  }
  return 2;
}
