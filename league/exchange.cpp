// The league commands of holddraw-records: making this system's key pair,
// sending its month's scores as a signed packet, and tossing the packets
// the mailer brought (checked, taken into HOLDDRAW.LEA under the door's
// update lock, or moved to bad/ with the reason logged), the hub sending
// the standings back.  The packets' bytes are packet.cpp's, the checks
// standings.cpp's, the signatures keys.cpp's.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bbs/bbs.h"
#include "door/door.h"
#include "league/league.h"
#include "platform/platform.h"
#include "records/records.h"

namespace {

const char PROGRAM[] = "holddraw-records";
enum { DEFINITION_MAX = 65536, TOSS_MAX = 512 };

LeagueDefinition definition;
LeagueDoc packet;
LeagueDoc outgoing;
uint8_t file_bytes[DEFINITION_MAX];
char packet_bytes[LEAGUE_PACKET_MAX + 1];
char names[TOSS_MAX][SPOOL_NAME_SIZE];

int complain(FILE* err, const char* what) {
  std::fprintf(err, "%s: %s\n", PROGRAM, what);
  return 1;
}

// A key the command needs, named when it is not set.
int need(FILE* err, const char* value, const char* key) {
  if (value[0] != 0) return 0;
  std::fprintf(err, "%s: %s: %s is not set\n", PROGRAM, settings.config_path,
               key);
  return 1;
}

// The league definition, and this system in it.
int read_definition(FILE* err) {
  if (need(err, settings.league_file, "LEAGUE_FILE")) return 1;
  FILE* f =
      shared_fopen(OPEN_READ, settings.league_file, settings.league_file, 0);
  if (f == nullptr) {
    std::fprintf(err, "%s: %s: %s\n", PROGRAM, settings.league_file,
                 share_failure_reason());
    return 1;
  }
  size_t n = std::fread(file_bytes, 1, sizeof file_bytes, f);
  // A read that fails part-way is the file's error, not its end: a cut
  // definition could drop the hub or a member's key.
  int read_failed = std::ferror(f);
  int read_errno = errno;
  std::fclose(f);
  char why[LEAGUE_REASON_SIZE];
  if (read_failed) {
    std::snprintf(why, sizeof why, "%s", std::strerror(read_errno));
  } else if (n == sizeof file_bytes) {
    std::snprintf(why, sizeof why, "larger than %d bytes", DEFINITION_MAX - 1);
  } else if (league_definition_parse(file_bytes, n, &definition, why,
                                     sizeof why) == 0) {
    if (league_find_system(&definition, settings.league_system) != nullptr)
      return 0;
    std::snprintf(why, sizeof why, "LEAGUE_SYSTEM %d is not one of its members",
                  static_cast<int>(settings.league_system));
  }
  std::fprintf(err, "%s: %s: %s\n", PROGRAM, settings.league_file, why);
  return 1;
}

// This system's secret key, which must be the key the league knows it by.
int read_key(uint8_t seed[LEAGUE_KEY_SIZE], FILE* err) {
  if (need(err, settings.league_key, "LEAGUE_KEY")) return 1;
  char why[2 * SHARED_PATH_MAX];
  if (league_read_secret(settings.league_key, seed, why, sizeof why) != 0)
    return complain(err, why);
  uint8_t public_key[LEAGUE_KEY_SIZE];
  const LeagueSystem* me =
      league_find_system(&definition, settings.league_system);
  if (league_public_key(seed, public_key) != 0 ||
      std::memcmp(public_key, me->key, LEAGUE_KEY_SIZE) != 0) {
    std::fprintf(err,
                 "%s: %s: not the key %s gives system %d (run league-keygen "
                 "and send the coordinator its line)\n",
                 PROGRAM, settings.league_key, settings.league_file,
                 static_cast<int>(settings.league_system));
    return 1;
  }
  return 0;
}

// The directory packets for system go to: its own subdirectory of the
// outbound, the filebox of that link.
int outbound_for(int system, char* dir, size_t len, FILE* err) {
  if (need(err, settings.league_outbound, "LEAGUE_OUTBOUND")) return 1;
  std::snprintf(dir, len, "%s%d", settings.league_outbound, system);
  char why[LEAGUE_REASON_SIZE];
  if (spool_make_directory(dir, why, sizeof why) != 0) {
    std::fprintf(err, "%s: %s: %s\n", PROGRAM, dir, why);
    return 1;
  }
  return 0;
}

// Signs the packet in outgoing and puts it into dir.  0, or 1.
int publish(const uint8_t seed[LEAGUE_KEY_SIZE], int name_system,
            const char* dir, FILE* out, FILE* err) {
  size_t n = league_write(&outgoing, packet_bytes, sizeof packet_bytes);
  uint8_t signature[LEAGUE_SIGNATURE_SIZE];
  if (n != 0) {
    league_sign(seed, reinterpret_cast<const uint8_t*>(packet_bytes), n,
                signature);
    n = league_append_signature(packet_bytes, n, LEAGUE_PACKET_MAX + 1,
                                signature);
  }
  if (n == 0 || n > LEAGUE_PACKET_MAX)
    return complain(err, "the packet would be larger than 8192 bytes");
  char name[16];
  league_packet_name(outgoing.kind, name_system, outgoing.sequence, name);
  char why[LEAGUE_REASON_SIZE];
  if (spool_publish(dir, name, packet_bytes, n, why, sizeof why) != 0) {
    std::fprintf(err, "%s: %s/%s: %s\n", PROGRAM, dir, name, why);
    return 1;
  }
  std::fprintf(out, "Packet written: %s/%s (%s, sequence %lld)\n", dir, name,
               outgoing.kind == LEAGUE_SCORES ? "scores" : "standings",
               static_cast<long long>(outgoing.sequence));
  return 0;
}

void clock_month(int* year, int* month) {
  struct tm now;
  clock_local(clock_now(), &now);
  *year = 1900 + now.tm_year;
  *month = now.tm_mon + 1;
}

// The update lock, or the records tool's word that another program held
// it too long.
int lock(FILE* err) {
  if (game_data_lock() == GAME_LOCK_TAKEN) return 0;
  std::fprintf(err,
               "%s: %sHOLDDRAW.LCK: another program held the update lock too "
               "long; nothing was changed\n",
               PROGRAM, settings.door_path);
  return 1;
}

// The sequence of this system's next packet into *sequence, or 1 (the
// reason on err) when the numbers are used up: no packet or record is
// then written that no one could read back.
int next_sequence(int64_t* sequence, FILE* err) {
  *sequence = league_next_sequence(league_record.sent, clock_now());
  if (*sequence != 0) return 0;
  std::fprintf(err,
               "%s: %s%s: this system's sequence numbers are used up (the "
               "last sent is %lld); nothing was sent\n",
               PROGRAM, settings.door_path, LEAGUE_RECORD_FILE,
               static_cast<long long>(league_record.sent));
  return 1;
}

// Loads HOLDDRAW.LEA for a change: a record that is there but broken is
// never written over.
int load_record(FILE* err) {
  char why[2 * SHARED_PATH_MAX];
  if (league_record_load(&league_record, why, sizeof why) == 2)
    return complain(err, why);
  std::memcpy(league_record.league, definition.league,
              sizeof league_record.league);
  std::memcpy(league_record.title, definition.title,
              sizeof league_record.title);
  league_record.system = static_cast<uint16_t>(settings.league_system);
  return 0;
}

int save_record(FILE* err) {
  char why[2 * SHARED_PATH_MAX];
  if (league_record_save(&league_record, why, sizeof why) != 0)
    return complain(err, why);
  return 0;
}

void log_line(const char* text) {
  char log[SHARED_PATH_MAX];
  std::snprintf(log, sizeof log, "%sHOLDDRAW.LOG", settings.door_path);
  log_note(log, "League: %s", text);
}

// Moves a refused packet to bad/ beside the inbound, and says why.
void refuse(const char* path, const char* name, const char* why, FILE* err) {
  char inbound[SHARED_PATH_MAX];
  std::snprintf(inbound, sizeof inbound, "%s", settings.league_inbound);
  size_t len = std::strlen(inbound);
  while (len > 1 && inbound[len - 1] == '/') inbound[--len] = 0;
  char parent[SHARED_PATH_MAX];
  char bad[SHARED_PATH_MAX + 8];
  parent_of(inbound, parent, sizeof parent);
  std::snprintf(bad, sizeof bad, "%s/bad", parent);
  char moved[SHARED_PATH_MAX + 16];
  char move_why[LEAGUE_REASON_SIZE];
  char line[5 * SHARED_PATH_MAX];
  if (spool_move_aside(path, bad, name, moved, sizeof moved, move_why,
                       sizeof move_why) == 0)
    std::snprintf(line, sizeof line, "%s refused (%s), moved to %s", path, why,
                  moved);
  else
    std::snprintf(line, sizeof line,
                  "%s refused (%s), and could not be moved to %s/: %s", path,
                  why, bad, move_why);
  std::fprintf(err, "%s: %s\n", PROGRAM, line);
  log_line(line);
}

// Reads and checks one packet into `packet`.  0 when it may be taken,
// else 1 with the reason.
int check_file(const char* path, char* why, size_t len) {
  size_t n = 0;
  char read_why[LEAGUE_REASON_SIZE];
  if (spool_read(path, reinterpret_cast<uint8_t*>(packet_bytes),
                 sizeof packet_bytes, &n, read_why, sizeof read_why) != 0) {
    std::snprintf(why, len, "cannot be read: %s", read_why);
    return 1;
  }
  if (n > LEAGUE_PACKET_MAX) {
    std::snprintf(why, len, "larger than %d bytes", LEAGUE_PACKET_MAX);
    return 1;
  }
  char parse_why[LEAGUE_REASON_SIZE];
  if (league_parse(reinterpret_cast<const uint8_t*>(packet_bytes), n, &packet,
                   parse_why, sizeof parse_why) != 0) {
    std::snprintf(why, len, "not a league packet: %s", parse_why);
    return 1;
  }
  if (packet.kind == LEAGUE_RECORD) {
    std::snprintf(why, len, "a league record, not a packet");
    return 1;
  }
  if (std::strcmp(packet.league, definition.league) != 0) {
    std::snprintf(why, len, "a packet of another league");
    return 1;
  }
  const LeagueSystem* sender = league_find_system(&definition, packet.system);
  if (sender == nullptr) {
    std::snprintf(why, len, "from system %d, which is no member",
                  packet.system);
    return 1;
  }
  if (!league_verify(sender->key,
                     reinterpret_cast<const uint8_t*>(packet_bytes),
                     packet.signed_len, packet.signature)) {
    std::snprintf(why, len, "the signature is not system %d's", packet.system);
    return 1;
  }
  return league_check_packet(&league_record, &definition, &packet, why, len);
}

}  // namespace

int league_keygen(FILE* out, FILE* err) {
  if (need(err, settings.league_key, "LEAGUE_KEY")) return 1;
  uint8_t public_key[LEAGUE_KEY_SIZE];
  char why[2 * SHARED_PATH_MAX];
  if (league_write_secret(settings.league_key, public_key, why, sizeof why))
    return complain(err, why);
  char hex[2 * LEAGUE_KEY_SIZE + 1];
  league_hex(public_key, LEAGUE_KEY_SIZE, hex);
  char number[16];
  if (settings.league_system > 0)
    std::snprintf(number, sizeof number, "%d",
                  static_cast<int>(settings.league_system));
  else
    std::snprintf(number, sizeof number, "NUMBER");
  std::fprintf(out,
               "Secret key written: %s (mode 0600; it never leaves this "
               "system)\n"
               "The line for the league coordinator's league file (fill in "
               "the address and the BBS name):\n"
               "member %s ADDRESS %s BBS NAME\n",
               settings.league_key, number, hex);
  return 0;
}

int league_send(FILE* out, FILE* err) {
  uint8_t seed[LEAGUE_KEY_SIZE];
  if (read_definition(err) || read_key(seed, err)) return 1;
  int hub = settings.league_system == definition.hub;
  char dir[SHARED_PATH_MAX];
  if (hub) {
    // The hub's own scores go straight to its inbound, to be tossed with
    // the members'.
    if (need(err, settings.league_inbound, "LEAGUE_INBOUND")) return 1;
    std::snprintf(dir, sizeof dir, "%s", settings.league_inbound);
    size_t len = std::strlen(dir);
    if (len > 1) dir[len - 1] = 0;
  } else if (outbound_for(definition.hub, dir, sizeof dir, err)) {
    return 1;
  }
  int year, month;
  clock_month(&year, &month);
  if (lock(err)) return 1;
  load_game_data();
  if (load_record(err)) {
    game_data_unlock();
    return 1;
  }
  league_roll_month(&league_record, year, month);
  int64_t sequence = 0;
  if (next_sequence(&sequence, err)) {
    game_data_unlock();
    return 1;
  }
  league_record.sent = sequence;
  struct tm stamp;
  clock_local(game_data.stamp_time, &stamp);
  league_make_scores(&game_data, 1900 + stamp.tm_year, &definition,
                     settings.league_system, year, month, sequence, &outgoing);
  int bad = save_record(err);
  game_data_unlock();
  if (bad) return 1;
  return publish(seed, settings.league_system, dir, out, err);
}

int league_toss(FILE* out, FILE* err) {
  if (read_definition(err)) return 1;
  if (need(err, settings.league_inbound, "LEAGUE_INBOUND")) return 1;
  int hub = settings.league_system == definition.hub;
  uint8_t seed[LEAGUE_KEY_SIZE];
  if (hub && read_key(seed, err)) return 1;
  int count = 0;
  char why[2 * SHARED_PATH_MAX];
  int year, month;
  clock_month(&year, &month);
  if (lock(err)) return 1;
  // Only the league's packets (the mailer's other files are not ours),
  // listed under the lock: a toss that waited for another one sees only
  // what that one left.
  if (spool_list(settings.league_inbound, league_is_packet_name, names,
                 TOSS_MAX, &count, why, sizeof why) != 0) {
    game_data_unlock();
    std::fprintf(err, "%s: %s: %s\n", PROGRAM, settings.league_inbound, why);
    return 1;
  }
  if (load_record(err)) {
    game_data_unlock();
    return 1;
  }
  int changed = league_roll_month(&league_record, year, month);
  // The packets taken, removed from the inbound once the record holding
  // them is on disk.
  static char taken[TOSS_MAX][SHARED_PATH_MAX];
  int taken_count = 0;
  for (int i = 0; i < count; i++) {
    char path[SHARED_PATH_MAX];
    std::snprintf(path, sizeof path, "%s%s", settings.league_inbound, names[i]);
    if (check_file(path, why, sizeof why) != 0) {
      refuse(path, names[i], why, err);
      continue;
    }
    league_take_packet(&league_record, &definition, &packet);
    std::snprintf(taken[taken_count++], SHARED_PATH_MAX, "%s", path);
    std::fprintf(out, "Packet taken: %s (%s of system %d, sequence %lld)\n",
                 path, packet.kind == LEAGUE_SCORES ? "scores" : "standings",
                 packet.system, static_cast<long long>(packet.sequence));
    changed = 1;
  }
  if (!changed) {
    game_data_unlock();
    std::fputs("No new league packets.\n", out);
    return 0;
  }
  int64_t sequence = 0;
  if (hub) {
    if (next_sequence(&sequence, err)) {
      game_data_unlock();
      return 1;
    }
    league_record.sent = sequence;
  }
  if (save_record(err)) {
    game_data_unlock();
    return 1;
  }
  for (int i = 0; i < taken_count; i++) {
    if (spool_remove(taken[i], why, sizeof why) != 0)
      std::fprintf(err, "%s: %s: taken, but not removed: %s\n", PROGRAM,
                   taken[i], why);
  }
  int bad = 0;
  if (league_write_bulletins(&league_record, why, sizeof why) != 0) {
    std::fprintf(err, "%s: a league bulletin could not be written: %s\n",
                 PROGRAM, why);
    bad = 1;
  }
  if (hub) {
    league_make_standings(&league_record, sequence, &outgoing);
    for (int i = 0; i < definition.count; i++) {
      int member = definition.systems[i].number;
      if (member == definition.hub) continue;
      char dir[SHARED_PATH_MAX];
      if (outbound_for(member, dir, sizeof dir, err) ||
          publish(seed, member, dir, out, err))
        bad = 1;
    }
  }
  game_data_unlock();
  return bad;
}
