// Handing the minutes cut off before a BBS event to a time bank: records
// in ORV-BANK.EXT or a text line in THEBANK.EXT.  Reading and crediting
// those files is the bank door's business.
#include <bit>
#include <cerrno>
#include <cstring>

#include "app/app.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"

static_assert(std::endian::native == std::endian::little,
              "bank records are stored in the host's byte order");

namespace {

constexpr const char* ORV_BANK_FILE = "ORV-BANK.EXT";
constexpr const char* THE_BANK_FILE = "THEBANK.EXT";

// Copies text cut to the field, always zero-terminated.
void copy_field(char* to, size_t size, const char* from) {
  size_t n = strnlen(from, size - 1);
  std::memcpy(to, from, n);
  to[n] = 0;
}

// Opens ORV-BANK.EXT held deny-write: the existing file, or a new one.  A
// new file is only ever created, never truncated, so a record another node
// has just written is not lost.  Returns the stream, or null with *error.
FILE* open_bank_file(const char* path, int* error) {
  int64_t start = clock_monotonic_ms();
  for (;;) {
    int64_t waited = clock_monotonic_ms() - start;
    if (waited >= SHARED_RETRY_WINDOW_MS) {
      *error = EACCES;
      return nullptr;
    }
    int denied = 0;
    FILE* f = share_open(path, "r+b", SHARE_DENY_WRITE, &denied, FILE_NODES);
    if (f != nullptr) return f;
    // Something that is there but is no bank file (a FIFO, a device, a
    // link another user made) is not waited for.
    if (!denied && errno != ENOENT) {
      *error = errno != 0 ? errno : 1;
      return nullptr;
    }
    if (!denied) {
      errno = 0;
      f = share_open(path, "w+bx", SHARE_DENY_WRITE, &denied, FILE_NODES);
      if (f != nullptr) return f;
      // Someone created it in between: open it as an existing file.
      if (!denied && errno != EEXIST) {
        *error = errno != 0 ? errno : 1;
        return nullptr;
      }
    }
    leave_if_hung_up();
    clock_sleep_ms(SHARED_RETRY_PAUSE_MS);
  }
}

}  // namespace

int deposit_bank_record(BankRecord* record, const char* bank_path) {
  record->when = static_cast<int32_t>(clock_now());
  char path[SHARED_PATH_MAX];
  if (std::snprintf(path, sizeof path, "%s%s", bank_path, ORV_BANK_FILE) >=
      static_cast<int>(sizeof path)) {
    errno = ENAMETOOLONG;
    share_set_failure(nullptr);
    return ENAMETOOLONG;
  }
  int error = 0;
  FILE* f = open_bank_file(path, &error);
  if (f == nullptr) return error;

  // The first record whose name is empty is a free slot.
  long slot = -1;
  BankRecord seen;
  for (;;) {
    long candidate = std::ftell(f);
    if (std::fread(&seen, 1, sizeof seen, f) != sizeof seen) break;
    if (seen.user_name[0] == 0) {
      slot = candidate;
      break;
    }
  }
  int sought =
      slot >= 0 ? std::fseek(f, slot, SEEK_SET) : std::fseek(f, 0, SEEK_END);
  size_t put = sought == 0 ? std::fwrite(record, 1, sizeof *record, f) : 0;
  int closed = std::fclose(f);
  if (put != sizeof *record || closed != 0) {
    int err = errno != 0 ? errno : EIO;
    errno = err;
    share_set_failure(nullptr);
    return err;
  }
  return 0;
}

void hand_over_surplus(int32_t minutes) {
  if (settings.bank_type == BANK_ORV) {
    BankRecord record;
    std::memset(&record, 0, sizeof record);
    record.used = 1;
    copy_field(record.user_name, sizeof record.user_name, user_info.user_name);
    record.minutes = static_cast<int16_t>(minutes);
    copy_field(record.product, sizeof record.product, id_product);
    // A hand-over that cannot be stored is dropped and the door ends as
    // usual; the sysop reads why in the log.
    int error = deposit_bank_record(&record, settings.bank_path);
    if (error != 0)
      log_note(settings.log_path,
               "Can't Write %s%s. (%s) %d minutes not banked.",
               settings.bank_path, ORV_BANK_FILE, share_failure_reason(),
               static_cast<int>(minutes));
  } else if (settings.bank_type == BANK_THE_BANK) {
    FILE* f = shared_fopen(OPEN_TEXT_APPEND, THE_BANK_FILE, settings.bank_path,
                           1, FILE_NODES);
    if (f == nullptr)
      log_error(LOG_FATAL, settings.log_path,
                "Unable to Open External Banking File");
    std::fprintf(f, "%s:%d\n", user_info.user_name, static_cast<int>(minutes));
    std::fclose(f);
  }
}
