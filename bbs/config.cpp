// The configuration file: the key list, the line reader and the checks
// that fill the door's settings, the bet bounds, fake play, the deal's
// random source, the pay tables, the idle limit and the exit record
// layout.  Every refusal ends the run through the door kit's error log;
// what the settings mean is up to their users.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"
#include "poker/poker.h"

namespace {

// The settings before configuration: the run starts with them.
const DoorSettings default_settings = {
    "HOLDDRAW.CFG",
    "",
    "",
    "",
    "",
    "HOLDDRAW.ANS",
    "HOLDDRAW.ASC",
    "HOLDDRAW.LOG",
    BANK_NONE,
    0,
    "",
    "",
    0,
    "",
    "",
    0,
    {},
    IDLE_LIMIT_DEFAULT,
    "",
    "",
    0,
    "",
    "",
    "",
    "",
    "",
    "",
};

}  // namespace

DoorSettings settings = default_settings;

namespace {

// The characters that start keys and values; a value may also start with
// '/' or '.', so absolute and relative paths are kept whole.
constexpr const char* TOKEN_ALPHABET =
    "_1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The keys, in list order, which is also the order of the checks.
enum ConfigKey {
  KEY_DORINFO_FILE,
  KEY_EXITINFO_FILE,
  KEY_BBS_VERSION,
  KEY_DOOR_PATH,
  KEY_ANSI_SCORE_FILE,
  KEY_ASCII_SCORE_FILE,
  KEY_BANK_TYPE,
  KEY_BANK_PATH,
  KEY_MINIMUM_BET,
  KEY_MAXIMUM_BET,
  KEY_FAKE_PLAY,
  KEY_MODUSER_FILE,
  KEY_HTML_SCORE_FILE,
  KEY_DEAL,
  KEY_WWIV_USER_FILE,
  KEY_DOOR32_NAME,
  KEY_PAY_TABLE_DRAW,  // then _DOUBLE, _WILD, _DEUCES in game type order
  KEY_PAY_TABLE_DOUBLE,
  KEY_PAY_TABLE_WILD,
  KEY_PAY_TABLE_DEUCES,
  KEY_IDLE_LIMIT,
  KEY_BBS_NAME,
  KEY_LEAGUE_FILE,
  KEY_LEAGUE_SYSTEM,
  KEY_LEAGUE_KEY,
  KEY_LEAGUE_OUTBOUND,
  KEY_LEAGUE_INBOUND,
  KEY_LEAGUE_ANSI_FILE,
  KEY_LEAGUE_ASCII_FILE,
  KEY_LEAGUE_HTML_FILE,
  KEY_COUNT
};

struct KeySpec {
  const char* name;
  uint8_t kind;
};

const KeySpec key_table[KEY_COUNT] = {
    {"DORINFO_FILE", CFG_STRING},      {"EXITINFO_FILE", CFG_STRING},
    {"BBS_VERSION", CFG_NUMBER},       {"DOOR_PATH", CFG_STRING},
    {"ANSI_SCORE_FILE", CFG_STRING},   {"ASCII_SCORE_FILE", CFG_STRING},
    {"BANK_TYPE", CFG_STRING},         {"BANK_PATH", CFG_STRING},
    {"MINIMUM_BET", CFG_NUMBER},       {"MAXIMUM_BET", CFG_NUMBER},
    {"FAKE_PLAY", CFG_STRING},         {"MODUSER_FILE", CFG_STRING},
    {"HTML_SCORE_FILE", CFG_STRING},   {"DEAL", CFG_STRING},
    {"WWIV_USER_FILE", CFG_STRING},    {"DOOR32_NAME", CFG_STRING},
    {"PAY_TABLE_DRAW", CFG_STRING},    {"PAY_TABLE_DOUBLE", CFG_STRING},
    {"PAY_TABLE_WILD", CFG_STRING},    {"PAY_TABLE_DEUCES", CFG_STRING},
    {"IDLE_LIMIT", CFG_STRING},        {"BBS_NAME", CFG_STRING},
    {"LEAGUE_FILE", CFG_STRING},       {"LEAGUE_SYSTEM", CFG_NUMBER},
    {"LEAGUE_KEY", CFG_STRING},        {"LEAGUE_OUTBOUND", CFG_STRING},
    {"LEAGUE_INBOUND", CFG_STRING},    {"LEAGUE_ANSI_FILE", CFG_STRING},
    {"LEAGUE_ASCII_FILE", CFG_STRING}, {"LEAGUE_HTML_FILE", CFG_STRING},
};
static_assert(KEY_PAY_TABLE_DEUCES - KEY_PAY_TABLE_DRAW + 1 == PAY_TABLE_GAMES);

// The list's store: allocated once, lives to the end of the run.
constexpr int CONFIG_STORE = KEY_COUNT + 1;
ConfigEntry entry_store[CONFIG_STORE];
ConfigElement element_store[CONFIG_STORE + 1];
int entries_used;
int elements_used;

// The reader looks at no more than CONFIG_MAX_LINES lines and keeps each
// to LINE_MAX_LEN bytes (a longer one is kept cut and marked, its rest
// skipped); all it reads, skipped bytes too, stays within
// CONFIG_MAX_BYTES, so no file, however large, keeps it reading.
constexpr int CONFIG_MAX_LINES = 400;
constexpr size_t LINE_MAX_LEN = 1024;
constexpr size_t CONFIG_MAX_BYTES = CONFIG_MAX_LINES * LINE_MAX_LEN;

int in_alphabet(char c) {
  return c != 0 && std::strchr(TOKEN_ALPHABET, c) != nullptr;
}

int value_start(char c) {
  return in_alphabet(c) || c == '/' || c == '.';
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

int same_word(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (upper(*a) != upper(*b)) return 0;
  return *a == *b;
}

int32_t leading_number(const char* s) {
  int64_t value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    value = value * 10 + (*s - '0');
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

// What read_line found.
enum LineRead { LINE_NONE = 0, LINE_READ = 1, LINE_ERROR = -1 };

// Reads one line without its LF (and the CR before it), taking each byte
// from *budget.  LINE_READ for a line, the file's last one too when it has
// no line end; LINE_NONE at the end of the file, or when the budget ran out
// (the piece read then is not a whole line); LINE_ERROR when reading
// failed (errno set).  *cut is set when the line did not fit.
LineRead read_line(FILE* f, char* line, size_t size, int* cut, size_t* budget) {
  size_t n = 0;
  size_t taken = 0;
  *cut = 0;
  for (;;) {
    if (*budget == 0) {
      line[0] = 0;
      return LINE_NONE;
    }
    int c = std::fgetc(f);
    if (c == EOF) {
      if (std::ferror(f)) return LINE_ERROR;
      if (taken == 0) {
        line[0] = 0;
        return LINE_NONE;
      }
      break;
    }
    --*budget;
    ++taken;
    if (c == '\n') break;
    if (n + 1 < size)
      line[n++] = static_cast<char>(c);
    else
      *cut = 1;
  }
  if (n > 0 && line[n - 1] == '\r') --n;
  line[n] = 0;
  return LINE_READ;
}

void apply_line(ConfigElement* head, char* line, int cut) {
  char* p = line;
  while (*p && !in_alphabet(*p)) ++p;
  if (!*p) return;
  // The key is copied out: a value may follow it without a gap
  // (DOOR_PATH/tmp), so no byte of the line can end it in place.
  char key[sizeof(ConfigEntry{}.name) + 1];
  size_t key_len = 0;
  for (; in_alphabet(*p); ++p)
    if (key_len + 1 < sizeof key) key[key_len++] = *p;
  key[key_len] = 0;  // a cut key is longer than any name: no match
  while (*p && !value_start(*p)) ++p;
  const char* value = p;

  for (ConfigElement* e = head; e != nullptr && e->entry != nullptr;
       e = e->next) {
    ConfigEntry* entry = e->entry;
    if (!same_word(entry->name, key)) continue;
    if (entry->kind == CFG_NUMBER) {
      // A number starts at its first alphabet character: "MINIMUM_BET .5"
      // is 5, as "MINIMUM_BET -5" is.
      while (*value && !in_alphabet(*value)) ++value;
      entry->number = leading_number(value);
    } else {
      size_t len = std::strlen(value);
      entry->too_long = cut || len >= sizeof entry->text;
      std::snprintf(entry->text, sizeof entry->text, "%s", value);
    }
    return;
  }
}

[[noreturn]] void config_fatal(const char* what) {
  log_error(LOG_FATAL, settings.log_path, "Configuration Error, %s", what);
}

// Takes a string key's value, refusing one that does not fit the field
// (with room for a '/' to be appended when dir is set).
const char* string_value(const ConfigEntry* entry, int dir) {
  size_t len = std::strlen(entry->text);
  size_t room = SETTINGS_PATH_LEN - 1;
  if (dir && len > 0 && entry->text[len - 1] != '/') --room;
  if (entry->too_long || len > room)
    log_error(LOG_FATAL, settings.log_path, "Configuration Error, %s too long",
              entry->name);
  return entry->text;
}

void copy_setting(char* to, const char* from) {
  std::snprintf(to, SETTINGS_PATH_LEN, "%s", from);
}

// A path the command line already put in the settings stands over the
// file's key; otherwise the key's value, which must be set when unset
// names the refusal.
void take_path(char* setting, const ConfigEntry* entry, const char* unset) {
  if (*setting) return;
  const char* value = string_value(entry, 0);
  if (!*value && unset != nullptr) config_fatal(unset);
  copy_setting(setting, value);
}

// A bet bound: 1 to 100 minutes, else the default.
int16_t bet_value(int32_t number, int16_t fallback) {
  return number >= 1 && number <= 100 ? static_cast<int16_t>(number) : fallback;
}

void end_with_slash(char* path) {
  size_t len = std::strlen(path);
  if (len == 0) {
    copy_setting(path, "./");
  } else if (path[len - 1] != '/' && len + 1 < SETTINGS_PATH_LEN) {
    path[len] = '/';
    path[len + 1] = 0;
  }
}

}  // namespace

void settings_reset() {
  settings = default_settings;
  house_pays_reset();
  entries_used = 0;
  elements_used = 0;
}

ConfigElement* config_add_entry(uint8_t kind, const char* name,
                                ConfigElement* tail) {
  if (tail == nullptr || entries_used >= CONFIG_STORE ||
      elements_used >= CONFIG_STORE + 1)
    return nullptr;
  ConfigEntry* entry = &entry_store[entries_used++];
  *entry = ConfigEntry{};
  std::snprintf(entry->name, sizeof entry->name, "%s", name);
  entry->kind = kind;
  ConfigElement* next = &element_store[elements_used++];
  *next = ConfigElement{};
  tail->entry = entry;
  tail->next = next;
  return next;
}

int config_parse_file(ConfigElement* head, const char* path) {
  FILE* f = shared_fopen(OPEN_READ, path, path, 0);
  if (f == nullptr) return 1;
  static char line[LINE_MAX_LEN];
  int cut = 0;
  size_t budget = CONFIG_MAX_BYTES;
  LineRead got = LINE_NONE;
  for (int lines = 0;
       lines < CONFIG_MAX_LINES &&
       (got = read_line(f, line, sizeof line, &cut, &budget)) == LINE_READ;
       ++lines) {
    if (line[0] == '#' || line[0] == ';') continue;
    apply_line(head, line, cut);
  }
  int err = errno;
  std::fclose(f);
  if (got == LINE_ERROR) {
    // A read error is no end of the file: the keys after it are unknown.
    errno = err;
    share_set_failure(nullptr);
    return 1;
  }
  return 0;
}

namespace {

// Builds the key list, reads settings.config_path into it and hands back
// each key's entry.
void read_keys(ConfigEntry* entry[KEY_COUNT]) {
  entries_used = 0;
  elements_used = 0;
  ConfigElement* head = &element_store[elements_used++];
  *head = ConfigElement{};
  ConfigElement* tail = head;
  for (int k = 0; k < KEY_COUNT; ++k) {
    ConfigElement* filled = tail;
    tail = config_add_entry(key_table[k].kind, key_table[k].name, tail);
    if (tail == nullptr) config_fatal("key list out of memory");
    entry[k] = filled->entry;
  }

  if (config_parse_file(head, settings.config_path) != 0)
    log_error(LOG_FATAL, settings.log_path,
              "Unable to Open/Read Configuration File %s (%s)",
              settings.config_path, share_failure_reason());
}

// MINIMUM_BET and MAXIMUM_BET: a bound out of 1 to 100, or a minimum over
// the maximum, gives the defaults 1 and 10.
void apply_bet_keys(ConfigEntry* const entry[KEY_COUNT]) {
  // Bounded as read, before they are narrowed to the wager's width: a
  // value out of range is the default, never a wrapped-round one.
  play_state.min_bet = bet_value(entry[KEY_MINIMUM_BET]->number, 1);
  play_state.max_bet = bet_value(entry[KEY_MAXIMUM_BET]->number, 10);
  if (play_state.min_bet > play_state.max_bet) {
    play_state.min_bet = 1;
    play_state.max_bet = 10;
  }
}

// The pay-table keys, after the bet bounds (a row must be payable at the
// highest wager): each file named is read, checked and made its game's
// row; a refusal names the key, the file and the line.
void apply_pay_table_keys(ConfigEntry* const entry[KEY_COUNT]) {
  house_pays_reset();
  for (int g = 0; g < PAY_TABLE_GAMES; ++g) {
    const ConfigEntry* key = entry[KEY_PAY_TABLE_DRAW + g];
    const char* path = string_value(key, 0);
    settings.pay_table_path[g][0] = '\0';
    if (!*path) continue;
    PayFileError err;
    if (load_pay_table(static_cast<uint16_t>(g), path, play_state.max_bet,
                       &err)) {
      if (err.line > 0)
        log_error(LOG_FATAL, settings.log_path,
                  "Configuration Error, %s %s line %d: %s", key->name, path,
                  err.line, err.reason);
      log_error(LOG_FATAL, settings.log_path, "Configuration Error, %s %s %s",
                key->name, path, err.reason);
    }
    copy_setting(settings.pay_table_path[g], path);
  }
}

// IDLE_LIMIT: whole minutes from 1 to 60; absent, the default 10.
void apply_idle_key(const ConfigEntry* entry) {
  const char* text = entry->text;
  settings.idle_limit = IDLE_LIMIT_DEFAULT;
  if (!*text) return;
  int value = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9' && value <= IDLE_LIMIT_MAX; ++p)
    value = value * 10 + (*p - '0');
  while (*p == ' ' || *p == '\t') ++p;
  if (*p || value < IDLE_LIMIT_MIN || value > IDLE_LIMIT_MAX)
    config_fatal("IDLE_LIMIT must be 1 to 60 minutes");
  settings.idle_limit = static_cast<int16_t>(value);
}

// DOOR_PATH, the score bulletins and the page's BBS name: all a program
// that works only on the records needs.
void apply_records_keys(ConfigEntry* const entry[KEY_COUNT]) {
  const char* door_path = string_value(entry[KEY_DOOR_PATH], 1);
  if (!*door_path) config_fatal("DOOR_PATH not set");
  copy_setting(settings.door_path, door_path);

  const char* ansi = string_value(entry[KEY_ANSI_SCORE_FILE], 0);
  if (*ansi) copy_setting(settings.ansi_score_path, ansi);
  const char* ascii = string_value(entry[KEY_ASCII_SCORE_FILE], 0);
  if (*ascii) copy_setting(settings.ascii_score_path, ascii);
  copy_setting(settings.html_score_path,
               string_value(entry[KEY_HTML_SCORE_FILE], 0));
  // A name for the web page, as the sysop wrote it, without the blanks a
  // line may end in.
  const char* bbs_name = entry[KEY_BBS_NAME]->text;
  size_t len = strnlen(bbs_name, sizeof settings.bbs_name - 1);
  while (len > 0 && (bbs_name[len - 1] == ' ' || bbs_name[len - 1] == '\t'))
    --len;
  std::memcpy(settings.bbs_name, bbs_name, len);
  settings.bbs_name[len] = 0;

  // The league: the door itself needs only to know there is one; the
  // records tool checks the rest when a league command uses it.
  copy_setting(settings.league_file, string_value(entry[KEY_LEAGUE_FILE], 0));
  settings.league_system = entry[KEY_LEAGUE_SYSTEM]->number;
  copy_setting(settings.league_key, string_value(entry[KEY_LEAGUE_KEY], 0));
  copy_setting(settings.league_outbound,
               string_value(entry[KEY_LEAGUE_OUTBOUND], 1));
  copy_setting(settings.league_inbound,
               string_value(entry[KEY_LEAGUE_INBOUND], 1));
  copy_setting(settings.league_ansi_path,
               string_value(entry[KEY_LEAGUE_ANSI_FILE], 0));
  copy_setting(settings.league_ascii_path,
               string_value(entry[KEY_LEAGUE_ASCII_FILE], 0));
  copy_setting(settings.league_html_path,
               string_value(entry[KEY_LEAGUE_HTML_FILE], 0));
  if (settings.league_outbound[0]) end_with_slash(settings.league_outbound);
  if (settings.league_inbound[0]) end_with_slash(settings.league_inbound);
}

}  // namespace

void read_configuration() {
  ConfigEntry* entry[KEY_COUNT];
  read_keys(entry);

  take_path(settings.dorinfo_path, entry[KEY_DORINFO_FILE],
            "DORINFO_FILE not set");
  take_path(settings.exitinfo_path, entry[KEY_EXITINFO_FILE],
            "EXITINFO_FILE not set");
  // A BBS that writes no exit record: nothing read or written, no event.
  settings.no_exitinfo = same_word(settings.exitinfo_path, "NONE");

  int32_t version = entry[KEY_BBS_VERSION]->number;
  if (version == 0) config_fatal("BBS_VERSION not set");

  apply_records_keys(entry);

  // Words, not paths: an over-long one is simply no known word.
  const char* bank_type = entry[KEY_BANK_TYPE]->text;
  copy_setting(settings.bank_path, string_value(entry[KEY_BANK_PATH], 1));

  apply_bet_keys(entry);
  const char* fake_play = entry[KEY_FAKE_PLAY]->text;
  take_path(settings.moduser_path, entry[KEY_MODUSER_FILE], nullptr);

  if (version == 1)
    door_ctl(171, CTL_BBS_TYPE);
  else if (version == 2)
    door_ctl(172, CTL_BBS_TYPE);
  else
    config_fatal("BBS_VERSION must be 1 or 2");

  if (same_word(bank_type, "ORV"))
    settings.bank_type = BANK_ORV;
  else if (same_word(bank_type, "THE_BANK"))
    settings.bank_type = BANK_THE_BANK;
  else
    settings.bank_type = BANK_NONE;

  if (same_word(fake_play, "OFF")) play_state.fake_allowed = 0;
  // Only the word CLASSIC brings back the predictable generator; anything
  // else (a typing error too) keeps the secure deal.
  settings.classic_deal = same_word(entry[KEY_DEAL]->text, "CLASSIC");
  take_path(settings.wwiv_user_path, entry[KEY_WWIV_USER_FILE], nullptr);
  // DOOR32.SYS names the caller by the handle unless the sysop asks for
  // the real name.
  settings.door32_real_name = same_word(entry[KEY_DOOR32_NAME]->text, "REAL");
  apply_pay_table_keys(entry);
  apply_idle_key(entry[KEY_IDLE_LIMIT]);
  door_ctl(settings.idle_limit, CTL_IDLE_LIMIT);

  end_with_slash(settings.door_path);
  end_with_slash(settings.bank_path);
}

void read_records_configuration() {
  ConfigEntry* entry[KEY_COUNT];
  read_keys(entry);
  apply_records_keys(entry);
  end_with_slash(settings.door_path);
}

void read_pay_configuration() {
  ConfigEntry* entry[KEY_COUNT];
  read_keys(entry);
  apply_bet_keys(entry);
  apply_pay_table_keys(entry);
}

const char* pay_table_key(int game_type) {
  if (game_type < 0 || game_type >= PAY_TABLE_GAMES) return nullptr;
  return key_table[KEY_PAY_TABLE_DRAW + game_type].name;
}
