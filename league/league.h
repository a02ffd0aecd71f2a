// The league: callers of several BBSes in one monthly table, carried as
// signed packets over the sysops' own mailer.  This header is the map of
// league/: the packets and the league record as bytes (pure), the league
// definition file (pure), the standings, the record on disk, the league
// bulletins, and, apart from the door (only holddraw-records links them),
// the keys and signatures and the sending and tossing of packets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "records/records.h"

enum {
  LEAGUE_ID_SIZE = 17,       // a league's id: 1 to 16 of [A-Za-z0-9_-]
  LEAGUE_TEXT_SIZE = 61,     // a league's or a BBS's name: up to 60 bytes
  LEAGUE_ADDRESS_SIZE = 41,  // a member's network address, as written
  LEAGUE_MAX_SYSTEMS = 32,   // members of one league
  LEAGUE_SYSTEM_MAX = 1295,  // system numbers run 1 to this (two base-36)
  LEAGUE_TABLE = 10,         // places in each of a system's and the league's
                             // tables
  LEAGUE_RECORD_ENTRIES = LEAGUE_MAX_SYSTEMS * LEAGUE_TABLE,
  LEAGUE_PACKET_MAX = 8192,  // no packet is larger
  LEAGUE_RECORD_MAX = 262144,
  LEAGUE_KEY_SIZE = 32,        // an Ed25519 public key or secret seed
  LEAGUE_SIGNATURE_SIZE = 64,  // an Ed25519 signature
  LEAGUE_FORMAT = 1,
  LEAGUE_REASON_SIZE = 160,
};

// The largest sequence number a packet may carry.
constexpr int64_t LEAGUE_SEQUENCE_MAX = 999999999999999;

enum LeagueKind : uint8_t {
  LEAGUE_SCORES = 1,     // a member's month, sent to the hub
  LEAGUE_STANDINGS = 2,  // the league's month, sent by the hub to members
  LEAGUE_RECORD = 3,     // HOLDDRAW.LEA: what this system has taken in
};

// One session in a league table.  Texts are the door's own (CP437),
// cleaned of control bytes and cut to the door's fields.
struct LeagueEntry {
  uint16_t system;
  int32_t profit;
  uint8_t game;
  char name[SCORE_NAME_SIZE];
  char date[SCORE_DATE_SIZE];
};

// A system as a packet or the record knows it: the last sequence taken
// from it, its month's total and (the record only) its BBS name.
struct LeagueMember {
  uint16_t system;
  int64_t sequence;
  int32_t total;
  char bbs[LEAGUE_TEXT_SIZE];
};

// Any of the three documents.  Months run 1 to 12 here, years are whole.
struct LeagueDoc {
  uint8_t kind;  // LeagueKind
  char league[LEAGUE_ID_SIZE];
  char title[LEAGUE_TEXT_SIZE];  // the record only
  uint16_t system;               // the sender; the record: this system
  int16_t year;
  int8_t month;
  int64_t sequence;  // the packets only
  int64_t sent;      // the record only: the last sequence this system sent
  int32_t total;     // scores: the sender's month
  int member_count;
  LeagueMember members[LEAGUE_MAX_SYSTEMS];
  int best_count;
  LeagueEntry best[LEAGUE_RECORD_ENTRIES];
  int worst_count;
  LeagueEntry worst[LEAGUE_RECORD_ENTRIES];
  uint8_t has_winner;  // last month's best session, kept for a month
  LeagueEntry winner;
  int16_t winner_year;
  int8_t winner_month;
  // A packet's signature and the bytes it signs (from the start up to its
  // line); signed_len 0 when the document carries none.
  uint8_t signature[LEAGUE_SIGNATURE_SIZE];
  size_t signed_len;
};

/* packet.cpp: the packets and the league record as bytes */

// Fills doc from bytes: LF-ended lines of TAB-separated fields, the
// format line first.  Every count, number and text is checked against its
// kind's bounds; names and dates are cleaned and cut as the door cleans
// its own.  0, or 1 with the reason in reason[] (doc is then unusable).
// Nothing in the bytes is ever taken as a path, a command or a format.
int league_parse(const uint8_t* bytes, size_t n, LeagueDoc* doc, char* reason,
                 size_t reason_len);
// Writes doc as bytes (without a signature line).  The length, or 0 when
// it does not fit out_len.
size_t league_write(const LeagueDoc* doc, char* out, size_t out_len);
// Appends the signature line for signature to a packet of n bytes in out.
// The new length, or 0 when it does not fit.
size_t league_append_signature(char* out, size_t n, size_t out_len,
                               const uint8_t signature[LEAGUE_SIGNATURE_SIZE]);
// A packet's file name, 8.3 and the same in any case: 'S' (scores, with
// the sender's number) or 'T' (standings, with the member's), the system
// in two and the sequence in five base-36 digits, then ".HDL".  out holds
// at least 13 bytes.
void league_packet_name(int kind, int system, int64_t sequence, char* out);
// 1 when name has the form league_packet_name makes (any case).
int league_is_packet_name(const char* name);
// A text as the door keeps its own: control bytes as spaces, cut to size
// - 1 bytes.  1 when nothing but spaces is left.
int league_clean_text(const char* text, size_t n, char* out, size_t size);
// 1 when id (n bytes) is a league id: 1 to 16 of [A-Za-z0-9_-].
int league_valid_id(const char* id, size_t n);
// Empties doc as a document of kind.
void league_doc_clear(LeagueDoc* doc, int kind);

/* definition.cpp: the league definition file */

struct LeagueSystem {
  uint16_t number;
  char address[LEAGUE_ADDRESS_SIZE];
  uint8_t key[LEAGUE_KEY_SIZE];
  char bbs[LEAGUE_TEXT_SIZE];
};

// The league as its coordinator wrote it, the same file on every member.
struct LeagueDefinition {
  char league[LEAGUE_ID_SIZE];
  char title[LEAGUE_TEXT_SIZE];
  uint16_t hub;
  int count;
  LeagueSystem systems[LEAGUE_MAX_SYSTEMS];
};

// Reads the definition's text: '#' comments, and the lines
//   league ID TITLE...
//   hub NUMBER
//   member NUMBER ADDRESS PUBLIC-KEY BBS NAME...
// (fields separated by spaces or tabs, the key as 64 hex digits).  0, or 1
// with the reason (and the line number) in reason[].
int league_definition_parse(const uint8_t* bytes, size_t n,
                            LeagueDefinition* def, char* reason,
                            size_t reason_len);
// The member numbered system, or null.
const LeagueSystem* league_find_system(const LeagueDefinition* def, int system);
// Hex text of n bytes into out (2n + 1 bytes); hex_to_bytes reads exactly
// 2n hex digits, 0 or 1.
void league_hex(const uint8_t* bytes, size_t n, char* out);
int league_unhex(const char* text, size_t text_len, uint8_t* out, size_t n);

/* standings.cpp: the league's tables and its month */

// The league's places: the best (best != 0) or worst sessions of every
// system in doc, ranked (best: highest profit first; worst: lowest),
// ties kept in the order the systems appear, at most max.  The count.
int league_rank(const LeagueDoc* doc, int best, LeagueEntry* out, int max);
// Year and month as one ordered number.
int league_month_index(int year, int month);
// Starts the month year/month in the record when it is later than the
// record's: last month's best place becomes the winner (kept when that
// month had no sessions), every system's sessions and totals are cleared,
// the sequences stay.  A record of a later month (the clock was ahead and
// has been put right) starts the clock's month the same way, keeping no
// winner later than it.  1 when it changed the record.  Callers roll the
// record to the clock's month before they check a packet against it.
int league_roll_month(LeagueDoc* record, int year, int month);
// The checks a packet must pass against this system's record, apart from
// its size, its format and its signature: the league, the sender, the kind
// (the hub takes scores, members take standings from the hub), every
// entry's system, a newer sequence and the record's month.  0, or 1 with
// the reason.
int league_check_packet(const LeagueDoc* record, const LeagueDefinition* def,
                        const LeagueDoc* packet, char* reason,
                        size_t reason_len);
// Takes a checked packet into the record: a system's scores replace its
// earlier ones, the hub's standings replace the record's tables.
void league_take_packet(LeagueDoc* record, const LeagueDefinition* def,
                        const LeagueDoc* packet);
// The hub's standings for the members from its record (unsigned).
void league_make_standings(const LeagueDoc* record, int64_t sequence,
                           LeagueDoc* out);
// This system's scores from the game record d for the month year/month
// (1-12) of the clock: its ranked places of real sessions (names behind
// "F-" are fake mode's and stay home), and the month's total.  When the
// tables are of an earlier month, no places and a total of 0.
void league_make_scores(const GameData* d, int table_year,
                        const LeagueDefinition* def, int system, int year,
                        int month, int64_t sequence, LeagueDoc* out);
// The sequence for the next packet this system sends: above the last
// sent, and never below the minutes since 1970 (so a record lost or
// restored from a backup does not make the hub refuse what follows).  0
// when that would pass LEAGUE_SEQUENCE_MAX: the numbers are used up.
int64_t league_next_sequence(int64_t last_sent, int64_t now);
// The BBS name of system in the record ("" when unknown).
const char* league_bbs_name(const LeagueDoc* record, int system);
// The league's month total: every system's total added.
int32_t league_total(const LeagueDoc* record);

/* record.cpp: the league record HOLDDRAW.LEA in the door directory */

extern const char LEAGUE_RECORD_FILE[];
// This system's record as last loaded.
extern LeagueDoc league_record;
// Reads HOLDDRAW.LEA from door_path into *record: 0 read, 1 there is none
// yet (an empty record), 2 unreadable or not a league record (the reason
// in reason[]).  Shared reading: the screens never take the update lock.
int league_record_load(LeagueDoc* record, char* reason, size_t reason_len);
// Replaces HOLDDRAW.LEA with *record, written beside it and renamed over
// it (the caller holds the update lock).  0, or 1 with the reason.
int league_record_save(const LeagueDoc* record, char* reason,
                       size_t reason_len);

/* bulletin.cpp: the league's screen and bulletins */

// Rewrites the league's plain, ANSI and HTML bulletins (the LEAGUE_*_FILE
// keys; an unset one is left out) from the record.  The plain and ANSI ones
// are the league screen's lines (league_screen_lines); the web page, made
// as the score page is, holds the month's best and worst ten with each
// caller's BBS, last month's winner, the league's total and its BBSes, every
// text from a packet escaped.  Each is written beside its path and renamed
// over it.  0, or the BULLETIN_ bits of those that could not be written,
// the path and reason of the first in reason[].
int league_write_bulletins(const LeagueDoc* record, char* reason,
                           size_t reason_len);
// One place of a league table as the screen and the text bulletins show
// it (79 columns; place 0 leaves the place blank), and the heading above
// such rows.
void league_row_text(int place, const LeagueEntry& e, const char* bbs,
                     char* out, size_t len);
extern const char LEAGUE_ROW_HEADING[];
// "March 2026" for a month 1 to 12.
void league_month_text(int year, int month, char* out, size_t len);
// A row of the league screen: its colour (an SGR code; 0 keeps the one
// before) and its text, at most 79 columns.
enum { LEAGUE_LINE_SIZE = 120, LEAGUE_SCREEN_LINES = 24 };
struct LeagueLine {
  int color;
  char text[LEAGUE_LINE_SIZE];
};
// The league screen from its second row on, as the door shows it and the
// text bulletins hold it, within 80 x 24 with room for a prompt: the
// league's name, its BBSes and total, the best and worst five of the month
// with each caller's BBS, and last month's winner as a row; without a
// record (null, or one that holds no month yet) the heading and "No league
// scores have arrived yet.".  The count of lines (at most max).
int league_screen_lines(const LeagueDoc* record, LeagueLine* out, int max);

/* keys.cpp: key pairs and signatures (libsodium; holddraw-records only) */

// A new key pair: 0, or 1 when the library cannot start.
int league_keypair(uint8_t public_key[LEAGUE_KEY_SIZE],
                   uint8_t seed[LEAGUE_KEY_SIZE]);
// The public key of a secret seed.
int league_public_key(const uint8_t seed[LEAGUE_KEY_SIZE],
                      uint8_t public_key[LEAGUE_KEY_SIZE]);
void league_sign(const uint8_t seed[LEAGUE_KEY_SIZE], const uint8_t* bytes,
                 size_t n, uint8_t signature[LEAGUE_SIGNATURE_SIZE]);
// 1 when signature over bytes is public_key's.
int league_verify(const uint8_t public_key[LEAGUE_KEY_SIZE],
                  const uint8_t* bytes, size_t n,
                  const uint8_t signature[LEAGUE_SIGNATURE_SIZE]);
// Reads the secret key file: it must be a regular file (no link) with no
// permission for group or others, owned by this user or by the door
// directory's owner.  0, or 1 with the reason.
int league_read_secret(const char* path, uint8_t seed[LEAGUE_KEY_SIZE],
                       char* reason, size_t reason_len);
// Makes the secret key file (mode 0600, never over an existing file) for
// a new key pair and hands back its public key.  0, or 1 with the reason.
int league_write_secret(const char* path, uint8_t public_key[LEAGUE_KEY_SIZE],
                        char* reason, size_t reason_len);

/* exchange.cpp: sending and tossing (holddraw-records only) */

// The commands' results: 0 done, 1 a file or the league could not be used
// (the reason on err).
int league_keygen(FILE* out, FILE* err);
int league_send(FILE* out, FILE* err);
int league_toss(FILE* out, FILE* err);
