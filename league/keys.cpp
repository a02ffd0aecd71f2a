// The league's keys and signatures: Ed25519 through libsodium, and the
// secret key file each system keeps (its seed as hex, readable by the
// door's user alone).  Only holddraw-records links this file; the door
// never signs or checks anything.
#include <sodium.h>

#include <cstdio>
#include <cstring>

#include "bbs/bbs.h"
#include "league/league.h"
#include "platform/platform.h"

// Callers size their buffers by the league's constants while libsodium writes by its own; a
// mismatch would overrun them, so it stops the build.
static_assert(crypto_sign_PUBLICKEYBYTES == LEAGUE_KEY_SIZE);
static_assert(crypto_sign_SEEDBYTES == LEAGUE_KEY_SIZE);
static_assert(crypto_sign_BYTES == LEAGUE_SIGNATURE_SIZE);

namespace {

// Compared byte for byte on reading, so changing it makes existing key files unreadable.
const char KEY_HEADING[] = "HOLDDRAW-LEAGUE-SECRET-KEY\t1\n";

// sodium_init gives 1 when already started and -1 on failure, so each function can call this first
// at no risk.
int ready() {
  return sodium_init() >= 0;
}

}  // namespace

int league_keypair(uint8_t public_key[LEAGUE_KEY_SIZE],
                   uint8_t seed[LEAGUE_KEY_SIZE]) {
  if (!ready()) return 1;
  randombytes_buf(seed, LEAGUE_KEY_SIZE);
  return league_public_key(seed, public_key);
}

// The same seed gives the same pair each time, which is why the key file needs only the seed. The
// expanded secret is wiped with sodium_memzero, since a plain memset before returning may be
// optimised away.
int league_public_key(const uint8_t seed[LEAGUE_KEY_SIZE],
                      uint8_t public_key[LEAGUE_KEY_SIZE]) {
  if (!ready()) return 1;
  uint8_t secret[crypto_sign_SECRETKEYBYTES];
  int bad = crypto_sign_seed_keypair(public_key, secret, seed) != 0;
  sodium_memzero(secret, sizeof secret);
  return bad;
}

void league_sign(const uint8_t seed[LEAGUE_KEY_SIZE], const uint8_t* bytes,
                 size_t n, uint8_t signature[LEAGUE_SIGNATURE_SIZE]) {
  uint8_t public_key[crypto_sign_PUBLICKEYBYTES];
  uint8_t secret[crypto_sign_SECRETKEYBYTES];
  if (!ready() || crypto_sign_seed_keypair(public_key, secret, seed) != 0) {
    // With no result to return, a failure leaves zeros rather than whatever the caller's buffer
    // held.
    std::memset(signature, 0, LEAGUE_SIGNATURE_SIZE);
    return;
  }
  crypto_sign_detached(signature, nullptr, bytes, n, secret);
  sodium_memzero(secret, sizeof secret);
}

int league_verify(const uint8_t public_key[LEAGUE_KEY_SIZE],
                  const uint8_t* bytes, size_t n,
                  const uint8_t signature[LEAGUE_SIGNATURE_SIZE]) {
  // Here 1 means good, unlike the 0 of its neighbours, so a library that cannot start counts as a
  // failed check.
  if (!ready()) return 0;
  return crypto_sign_verify_detached(signature, bytes, n, public_key) == 0;
}

int league_read_secret(const char* path, uint8_t seed[LEAGUE_KEY_SIZE],
                       char* reason, size_t reason_len) {
  char text[200];
  size_t got = 0;
  char why[LEAGUE_REASON_SIZE];
  // The door directory's owner is the door's user when the sysop runs the
  // tool as root.
  if (private_file_read(path, settings.door_path,
                        reinterpret_cast<uint8_t*>(text), sizeof text - 1, &got,
                        why, sizeof why) != 0) {
    std::snprintf(reason, reason_len, "%s: %s", path, why);
    return 1;
  }
  text[got] = 0;
  size_t head = std::strlen(KEY_HEADING);
  // The exact length is tested first, 29 + 64 + 1 = 94 bytes, so the later tests read only bytes
  // that came from the file. Use seed only when the result is 0.
  if (got != head + 2 * LEAGUE_KEY_SIZE + 1 ||
      std::memcmp(text, KEY_HEADING, head) != 0 || text[got - 1] != '\n' ||
      league_unhex(text + head, 2 * LEAGUE_KEY_SIZE, seed, LEAGUE_KEY_SIZE)) {
    std::snprintf(reason, reason_len, "%s: not a league secret key", path);
    // Even a refused file may hold a real seed, so the text is wiped on this path too.
    sodium_memzero(text, sizeof text);
    return 1;
  }
  sodium_memzero(text, sizeof text);
  return 0;
}

int league_write_secret(const char* path, uint8_t public_key[LEAGUE_KEY_SIZE],
                        char* reason, size_t reason_len) {
  uint8_t seed[LEAGUE_KEY_SIZE];
  if (league_keypair(public_key, seed) != 0) {
    std::snprintf(reason, reason_len, "the signing library cannot start");
    return 1;
  }
  char text[200];
  size_t head = std::strlen(KEY_HEADING);
  std::memcpy(text, KEY_HEADING, head);
  league_hex(seed, LEAGUE_KEY_SIZE, text + head);
  size_t n = head + 2 * LEAGUE_KEY_SIZE;
  // Overwrites the terminator league_hex put after the digits; the file is written by length and
  // needs none.
  text[n++] = '\n';
  char why[LEAGUE_REASON_SIZE];
  // A failure here does not return at once, because the seed and its hex text must be wiped either
  // way. public_key is already filled by then, so it counts only when the result is 0.
  int bad = private_file_create(path, text, n, why, sizeof why);
  if (bad) std::snprintf(reason, reason_len, "%s: %s", path, why);
  sodium_memzero(text, sizeof text);
  sodium_memzero(seed, sizeof seed);
  return bad;
}
