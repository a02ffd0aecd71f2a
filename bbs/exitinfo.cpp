// The BBS's exit-information record: read whole at start-up (the next
// event's time), kept as an image, and written back at exit with the
// caller's minutes, in place: the file stays the BBS's own (inode, owner,
// mode, links).  Bytes the door does not name pass through unchanged.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/platform.h"

ExitRecord exit_record;

const ExitLayout exit_layouts[2] = {
    {EXITINFO_V1_SIZE, 400, 387, 435, 453, 475},
    {EXITINFO_V2_SIZE, 1258, 721, 1293, 1307, 1317},
};

namespace {

constexpr int16_t BBS_TYPE_V2 = 172;

// Set once the record has been read and until the door has tried to
// write it back: the fatal path writes it then.
int exit_pending = 0;
char exit_error[SHARED_PATH_MAX + 200] = "";

// The fatal path's hand-back of the caller's minutes (see log_error): the
// exit record, the MODUSER file and WWIV's user record, the first failure
// of the first two the note to log.
int write_on_fatal(char* note, size_t len) {
  int failed = 0;
  if (exit_pending && write_exitinfo(settings.exitinfo_path) != 0) {
    std::snprintf(note, len, "%s", exit_error);
    failed = 1;
  }
  if (moduser_armed() && write_moduser(settings.moduser_path) != 0 && !failed) {
    std::snprintf(note, len, "%s", moduser_error());
    failed = 1;
  }
  // A WWIV record that is not the caller's is written nothing and noted;
  // the ending goes on as usual.
  if (wwiv_time_armed() &&
      write_wwiv_time(settings.wwiv_user_path, settings.wwiv_chain_path) != 0)
    log_note(settings.log_path, "%s", wwiv_time_error());
  return failed;
}

// From here on every ending, a fatal one too, hands the caller's minutes
// back.
void arm_hand_back() {
  moduser_arm();
  wwiv_time_arm();
  log_set_fatal_hook(write_on_fatal);
}

int16_t get_word(const uint8_t* at) {
  return static_cast<int16_t>(at[0] | (at[1] << 8));
}

void put_word(uint8_t* at, int16_t value) {
  uint16_t v = static_cast<uint16_t>(value);
  at[0] = static_cast<uint8_t>(v & 0xff);
  at[1] = static_cast<uint8_t>(v >> 8);
}

// Two characters read as a decimal number: blanks skipped, digits up to
// the first other character.
int two_digits(const uint8_t* at) {
  int i = 0;
  while (i < 2 && at[i] == ' ') ++i;
  int value = 0;
  while (i < 2 && at[i] >= '0' && at[i] <= '9')
    value = value * 10 + (at[i++] - '0');
  return value;
}

// The next event from the record's short text: the next time the local
// clock reads its HH:MM, at the current second (the minute's seconds are
// not taken off), so that the minutes to it are real minutes across a
// change of summer time.  An empty text (length 0) is no event; nor is a
// time no clock shows.
void read_event(const uint8_t* text) {
  if (text[0] == 0) return;
  int hour = two_digits(text + 1);
  int minute = two_digits(text + 4);
  int64_t now = clock_now();
  struct tm local {};
  clock_local(now, &local);
  int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  int64_t at = clock_next_reading(now, hour, minute, second);
  if (at < 0) return;
  event_time = static_cast<int32_t>(at);
  door_ctl(255, CTL_EVENT_KNOWN);
}

}  // namespace

const ExitLayout* exit_layout() {
  return door_ctl(DOOR_CTL_QUERY, CTL_BBS_TYPE) == BBS_TYPE_V2
             ? &exit_layouts[1]
             : &exit_layouts[0];
}

uint8_t* exit_image() {
  return exit_layout() == &exit_layouts[1] ? exit_record.v2 : exit_record.v1;
}

void exit_record_reset() {
  std::memset(&exit_record, 0, sizeof exit_record);
  exit_pending = 0;
  exit_error[0] = 0;
  moduser_reset();
  wwiv_time_reset();
  log_set_fatal_hook(nullptr);
}

const char* exitinfo_error() {
  return exit_error;
}

int read_exitinfo(const char* path) {
  if (settings.no_exitinfo) {
    // No record to hand back; the MODUSER file may still carry the minutes.
    arm_hand_back();
    return 0;
  }
  FILE* f = shared_fopen(OPEN_READ, path, "", 1);
  if (f == nullptr) return 1;
  const ExitLayout* layout = exit_layout();
  uint8_t* image = exit_image();
  // A short file is taken as far as it goes; the rest stays zero.
  size_t got = std::fread(image, 1, layout->size, f);
  int read_failed = std::ferror(f);
  int err = errno;
  std::fclose(f);
  if (read_failed) {
    errno = err;
    share_set_failure(nullptr);
    return 1;
  }
  std::memset(image + got, 0, layout->size - got);

  read_event(image + layout->event_at);
  exit_pending = 1;
  arm_hand_back();
  return 0;
}

int write_exitinfo(const char* path) {
  if (settings.no_exitinfo) return 0;
  exit_pending = 0;
  if (path[0] == '\0') return 0;  // no exit file named: nothing to write
  struct tm local {};
  clock_local(clock_now(), &local);
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%2.2d:%2.2d", local.tm_hour % 100,
                local.tm_min % 100);

  // The record is the BBS's file: written in place, under its sharing
  // rule, one write of the whole image at its start (a longer file keeps
  // its tail), then flushed to the disk.  A write this small is not torn
  // by a kill: the BBS finds its own record or the door's.
  FILE* f = shared_fopen(OPEN_UPDATE, path, "", 1);
  if (f == nullptr) {
    std::snprintf(exit_error, sizeof exit_error,
                  "Can't Write EXITINFO file %s. (%s)", path,
                  share_failure_reason());
    return 1;
  }
  const ExitLayout* layout = exit_layout();
  uint8_t* image = exit_image();
  int16_t left = minutes_left();
  int16_t left_field = get_word(image + layout->left_at);
  int32_t used = get_word(image + layout->used_at) + (left_field - left);
  put_word(image + layout->used_at, static_cast<int16_t>(used));
  put_word(image + layout->left_at, left);
  image[layout->stamp_at] = 5;
  std::memcpy(image + layout->stamp_at + 1, stamp, 5);
  if (door_ctl(DOOR_CTL_QUERY, CTL_CHAT_HELD) != 0) image[layout->chat_at] = 0;

  int bad = write_in_place(f, image, layout->size);
  if (bad) {
    std::snprintf(exit_error, sizeof exit_error,
                  "Can't Write EXITINFO file %s. (%s)", path,
                  share_failure_reason());
  }
  std::fclose(f);
  return bad;
}
