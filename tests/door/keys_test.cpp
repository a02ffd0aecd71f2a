// Key input and its watchdog: the two key sources in turn, the sysop's
// function keys, the idle, time-up and event exits on the fake clock,
// the time arithmetic and line input.
#include <unistd.h>

#include <cstring>
#include <string>

#include "bbs/bbs.h"
#include "door_fixture.h"

namespace {

class KeysTest : public DoorTest {};

constexpr uint16_t ALT_K = 0x2500;
constexpr uint16_t ALT_C = 0x2E00;
constexpr uint16_t UP = 0x4800;
constexpr uint16_t DOWN = 0x5000;
constexpr uint16_t RIGHT = 0x4D00;
constexpr uint16_t LEFT = 0x4B00;

TEST_F(KeysTest, KeysFromBothSidesAlternate) {
  struct Case {
    int16_t last_local;
    const char* expected;  // key, then L or R for its side
  };
  const Case cases[] = {{0, "aLxRbLyR"}, {255, "xRaLyRbL"}};
  for (const Case& c : cases) {
    script_link_reset();
    script_kbd_reset();
    script_link_input("xy", 2);
    script_kbd_push('a');
    script_kbd_push('b');
    DoorControl[CTL_LAST_KEY_LOCAL] = c.last_local;
    std::string got;
    for (int i = 0; i < 4; i++) {
      uint8_t key = 0;
      uint8_t result = door_getkey(&key);
      EXPECT_EQ(result, key);
      got += static_cast<char>(key);
      got += DoorControl[CTL_LAST_KEY_LOCAL] == 255 ? 'L' : 'R';
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(KeysTest, NulFromTheCallerIsReturnedAtOnce) {
  script_link_input("\0q", 2);
  DoorControl[CTL_LAST_KEY_LOCAL] = 255;
  uint8_t key = 99;
  EXPECT_EQ(door_getkey(&key), 0);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(DoorControl[CTL_LAST_KEY_LOCAL], 0);
}

TEST_F(KeysTest, CallerKeysAreTakenOnlyWhenTheLineIsInUse) {
  // Local use, or remote input off: waiting caller bytes are left alone.
  struct Case {
    int16_t port;
    int16_t remote_input;
  };
  const Case cases[] = {{0, 255}, {1, 0}};
  for (const Case& c : cases) {
    script_link_reset();
    script_kbd_reset();
    script_link_input("r", 1);
    script_kbd_push('l');
    DoorControl[CTL_COM_PORT] = c.port;
    DoorControl[CTL_REMOTE_INPUT] = c.remote_input;
    DoorControl[CTL_LAST_KEY_LOCAL] = 255;
    uint8_t key = 0;
    EXPECT_EQ(door_getkey(&key), 'l') << c.port << " " << c.remote_input;
  }
}

struct SysopKeyCase {
  uint16_t code;
  bool sysop_keys;
  int32_t delta;
  bool chat;
};

TEST_F(KeysTest, SysopKeysActAndReturnOnlyWhenAsked) {
  const SysopKeyCase cases[] = {
      {UP, true, 60, false},     {UP, false, 0, false},
      {DOWN, true, -60, false},  {DOWN, false, 0, false},
      {RIGHT, true, 600, false}, {RIGHT, false, 0, false},
      {LEFT, true, -600, false}, {LEFT, false, 0, false},
      {ALT_C, false, 0, true},   {ALT_C, true, 0, true},
      {0x3B00, true, 0, false},  // an unlisted function key
  };
  for (const SysopKeyCase& c : cases) {
    for (int return_on = 0; return_on < 2; return_on++) {
      SCOPED_TRACE(testing::Message()
                   << std::hex << c.code << " keys " << c.sysop_keys
                   << " return " << return_on);
      script_kbd_reset();
      DoorControl[CTL_CHAT_REQUESTED] = 0;
      DoorControl[CTL_SYSOP_KEYS] = c.sysop_keys ? 255 : 0;
      DoorControl[CTL_RETURN_ON_SYSOP_KEY] = return_on ? 255 : 0;
      time_end = static_cast<int32_t>(DOOR_T0 + 3600);
      script_kbd_push(c.code);
      script_kbd_push('z');
      uint8_t key = 1;
      uint8_t result = door_getkey(&key);
      EXPECT_EQ(result, return_on ? 0 : 'z');
      EXPECT_EQ(key, result);
      EXPECT_EQ(time_end, DOOR_T0 + 3600 + c.delta);
      EXPECT_EQ(DoorControl[CTL_CHAT_REQUESTED], c.chat ? 255 : 0);
      EXPECT_EQ(sent(), "");  // the caller sees nothing of it
    }
  }
}

TEST_F(KeysTest, AltCShowsTheWaitingStatusOnce) {
  status_init("Some Caller", "Title", 0, 2);
  script_kbd_push(ALT_C);
  script_kbd_push('z');
  uint8_t key;
  door_getkey(&key);
  EXPECT_EQ(full_row(25).substr(0, 29), " Waiting to start SYSOP CHAT ");
}

TEST_F(KeysTest, LeftArrowNeverLeavesFewerThanFiveMinutes) {
  struct Case {
    int32_t left;      // seconds before
    int32_t expected;  // seconds after
  };
  const Case cases[] = {
      {7 * 60, 300},       {20 * 60, 10 * 60}, {15 * 60 + 30, 5 * 60 + 30},
      {14 * 60 + 59, 300}, {5 * 60, 300},
  };
  DoorControl[CTL_SYSOP_KEYS] = 255;
  DoorControl[CTL_RETURN_ON_SYSOP_KEY] = 255;
  for (const Case& c : cases) {
    time_end = static_cast<int32_t>(DOOR_T0 + c.left);
    script_kbd_push(LEFT);
    uint8_t key;
    door_getkey(&key);
    EXPECT_EQ(time_end - DOOR_T0, c.expected) << c.left;
  }
}

TEST_F(KeysTest, MinutesTruncateTowardZero) {
  struct Case {
    int64_t seconds;
    int16_t minutes;
  };
  const Case cases[] = {{59, 0},  {-59, 0},   {-61, -1}, {60, 1},
                        {119, 1}, {-120, -2}, {3600, 60}};
  for (const Case& c : cases) {
    time_end = static_cast<int32_t>(DOOR_T0 + c.seconds);
    event_time = static_cast<int32_t>(DOOR_T0 + c.seconds);
    EXPECT_EQ(minutes_left(), c.minutes) << c.seconds;
    EXPECT_EQ(minutes_to_event(), c.minutes) << c.seconds;
  }
  // An instant far off saturates instead of wrapping to a wrong sign.
  event_time = 0;
  EXPECT_EQ(minutes_to_event(), INT16_MIN);
}

// The largest win a pay table may give, added near the end of the 32-bit
// clock, keeps the caller's end at its far limit instead of wrapping it to
// a time long gone (which would end the call at once).
TEST_F(KeysTest, AdjustTimeLeftHoldsTheEndWithinItsRange) {
  const int32_t largest_win_seconds = 32767 * 100 * 2 * 60;
  time_end = INT32_MAX - 1000;
  time_adjusted = 0;
  adjust_time_left(largest_win_seconds);
  EXPECT_EQ(time_end, INT32_MAX);
  EXPECT_EQ(time_adjusted, largest_win_seconds);
  EXPECT_EQ(minutes_left(), INT16_MAX);
  time_end = INT32_MIN + 5;
  adjust_time_left(-60);
  EXPECT_EQ(time_end, INT32_MIN);
  time_adjusted = INT32_MAX - 1;
  adjust_time_left(60);
  EXPECT_EQ(time_adjusted, INT32_MAX);
}

TEST_F(KeysTest, AdjustTimeLeftMovesTheEndAndRedrawsTheStatusLine) {
  status_init("Some Caller", "Title", 0, 2);
  time_end = static_cast<int32_t>(DOOR_T0 + 12 * 60);
  adjust_time_left(-7 * 60);
  EXPECT_EQ(time_end, DOOR_T0 + 5 * 60);
  EXPECT_EQ(full_row(25).substr(59, 4), "   5");
}

TEST_F(KeysTest, ClockChangeRedrawsTheStatusLine) {
  status_init("Some Caller", "Title", 0, 2);
  check_time_limits();  // first sight of 09:05
  EXPECT_EQ(full_row(25).substr(72, 7), "[09:05]");
  clock_advance_ms(29 * 1000);  // 09:05:59: same minute, no redraw
  console_set_window(1, 1, 80, 25);
  console_gotoxy(73, 25);
  console_putc('#');
  console_set_window(1, 2, 80, 24);
  check_time_limits();
  EXPECT_EQ(full_row(25).substr(72, 7), "#09:05]");
  clock_advance_ms(1000);  // 09:06:00
  check_time_limits();
  EXPECT_EQ(full_row(25).substr(72, 7), "[09:06]");
  EXPECT_EQ(DoorControl[CTL_CLOCK_HOUR], 9);
  EXPECT_EQ(DoorControl[CTL_CLOCK_MINUTE], 6);
}

TEST_F(KeysTest, LatchedTimeChecksDoNotStartASecondExit) {
  DoorControl[CTL_TIME_LATCH] = 1;
  DoorControl[CTL_EVENT_KNOWN] = 255;
  time_end = static_cast<int32_t>(DOOR_T0 - 100);
  event_time = static_cast<int32_t>(DOOR_T0 - 100);
  check_time_limits();
  EXPECT_EQ(DoorControl[CTL_EXIT_TIME_UP], 0);
  EXPECT_EQ(DoorControl[CTL_EXIT_EVENT], 0);
}

struct ExitCase {
  const char* name;
  int16_t port;
  int16_t idle_limit;
  int32_t time_end_offset;
  int32_t event_offset;  // 0: no event known
  const char* expected;
};

// A door waiting for a key that never comes: which exit starts, and when
// (the exit itself pauses 2 s after its message).
TEST_F(KeysTest, WaitingDoorLeavesForTheRightReasonAtTheRightTime) {
  const ExitCase cases[] = {
      {"idle at the eleventh minute change", 1, 10, 3600, 0,
       "time_up=0 event=0 idle=255 carrier=0 at=09:16:02"},
      {"idle limit 1", 1, 1, 3600, 0,
       "time_up=0 event=0 idle=255 carrier=0 at=09:07:02"},
      {"never idle in local use", 0, 10, 30 * 60, 0,
       "time_up=255 event=0 idle=0 carrier=0 at=09:35:33"},
      {"idle limit 0 is off", 1, 0, 30 * 60, 0,
       "time_up=255 event=0 idle=0 carrier=0 at=09:35:33"},
      {"time up within a second", 1, 10, 90, 0,
       "time_up=255 event=0 idle=0 carrier=0 at=09:07:03"},
      {"event", 1, 10, 3600, 100,
       "time_up=0 event=255 idle=0 carrier=0 at=09:07:13"},
      {"time up wins over the event", 1, 10, -1, -1,
       "time_up=255 event=0 idle=0 carrier=0 at=09:05:32"},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          platform_set_exit_hook(report_exit);
          DoorControl[CTL_COM_PORT] = c.port;
          DoorControl[CTL_IDLE_LIMIT] = c.idle_limit;
          time_end = static_cast<int32_t>(DOOR_T0 + c.time_end_offset);
          if (c.event_offset != 0) {
            DoorControl[CTL_EVENT_KNOWN] = 255;
            event_time = static_cast<int32_t>(DOOR_T0 + c.event_offset);
          }
          uint8_t key;
          door_getkey(&key);
          fprintf(stderr, "returned\n");
        },
        testing::ExitedWithCode(1), std::string("exit=1 ") + c.expected);
  }
}

// IDLE_LIMIT 3 in the configuration: the door waits through the third
// change of the minute (09:06, 09:07, 09:08) and ends the call at the
// fourth, 09:09, not before (the exit pauses 2 s after its message).
TEST_F(KeysTest, ConfiguredIdleLimitEndsTheCallAfterItsMinutes) {
  char dir[] = "/tmp/holddraw-idle-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string config = std::string(dir) + "/HOLDDRAW.CFG";
  FILE* f = std::fopen(config.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(
      "DORINFO_FILE DORINFO1.DEF\nEXITINFO_FILE NONE\n"
      "BBS_VERSION 1\nDOOR_PATH .\nIDLE_LIMIT 3\n",
      f);
  std::fclose(f);
  EXPECT_EXIT(
      {
        platform_set_exit_hook(report_exit);
        if (chdir(dir) != 0) abort();  // where a log would be written
        std::snprintf(settings.config_path, SETTINGS_PATH_LEN, "%s",
                      config.c_str());
        read_configuration();
        fprintf(stderr, "limit=%d ", DoorControl[CTL_IDLE_LIMIT]);
        DoorControl[CTL_COM_PORT] = 1;
        time_end = static_cast<int32_t>(DOOR_T0 + 3600);
        uint8_t key;
        door_getkey(&key);
        fprintf(stderr, "returned\n");
      },
      testing::ExitedWithCode(1),
      "limit=3 exit=1 time_up=0 event=0 idle=255 carrier=0 at=09:09:02");
  std::remove(config.c_str());
  rmdir(dir);
}

// The wait sleeps until the next thing to supervise instead of polling:
// eleven idle minutes take about one pass of the loop per minute.
TEST_F(KeysTest, WaitingDoorWakesOncePerMinuteNotContinuously) {
  EXPECT_EXIT(
      {
        platform_set_exit_hook(report_exit);
        uint8_t key;
        door_getkey(&key);
      },
      testing::ExitedWithCode(1), "idle=255 .* peeks=1[0-4] ");
}

// Caller bytes that wait while caller input is off wake every wait at
// once; the loop still lets time pass instead of spinning on them.
TEST_F(KeysTest, UntakenInputDoesNotStopTheClockWatch) {
  EXPECT_EXIT(
      {
        platform_set_exit_hook(report_exit);
        DoorControl[CTL_REMOTE_INPUT] = 0;
        script_link_input("x", 1);
        time_end = static_cast<int32_t>(DOOR_T0 + 10);
        uint8_t key;
        door_getkey(&key);
      },
      testing::ExitedWithCode(1), "time_up=255 .* at=09:05:43 ");
}

// The sysop's date or NTP steps the calendar: back two hours, forward
// three.  The caller's minutes and the time-up check keep to the door's
// clock; the event, an instant on the calendar, follows the step.
TEST_F(KeysTest, CalendarStepsLeaveTheCallersTime) {
  time_end = static_cast<int32_t>(clock_door_now() + 3600);
  DoorControl[CTL_EVENT_KNOWN] = 255;
  event_time = static_cast<int32_t>(DOOR_T0 + 5 * 3600);
  clock_step_calendar(-2 * 3600);
  EXPECT_EQ(minutes_left(), 60);
  EXPECT_EQ(minutes_to_event(), 7 * 60);
  clock_step_calendar(3 * 3600);
  EXPECT_EQ(minutes_left(), 60);
  EXPECT_EQ(minutes_to_event(), 4 * 60);
  check_time_limits();  // the calendar is past time_end: no time-up
  EXPECT_EQ(DoorControl[CTL_EXIT_TIME_UP], 0);
  clock_advance_ms(61000);
  EXPECT_EQ(minutes_left(), 58);
  EXPECT_EXIT(
      {
        platform_set_exit_hook(report_exit);
        clock_step_calendar(4 * 3600);
        check_time_limits();
      },
      testing::ExitedWithCode(1), "time_up=0 event=255 ");
}

// Steps while the door waits for a key: the idle exit still comes at the
// eleventh minute change of the door's clock (the calendar, shown by the
// report, then stands an hour and 30 seconds later), and the time-up exit
// at the caller's last second.
TEST_F(KeysTest, CalendarStepsWhileWaitingMoveNoExit) {
  struct Case {
    int32_t time_end_offset;
    const char* expected;
  };
  const Case cases[] = {
      {3600, "time_up=0 event=0 idle=255 carrier=0 at=10:16:32"},
      {8 * 60, "time_up=255 event=0 idle=0 carrier=0 at=10:14:03"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          platform_set_exit_hook(report_exit);
          time_end = static_cast<int32_t>(DOOR_T0 + c.time_end_offset);
          int64_t m = clock_monotonic_ms();
          clock_step_calendar_at(m + 120000, 3 * 3600 + 30);
          clock_step_calendar_at(m + 300000, -2 * 3600);
          uint8_t key;
          door_getkey(&key);
        },
        testing::ExitedWithCode(1), std::string("exit=1 ") + c.expected);
  }
}

TEST_F(KeysTest, MissingCarrierIsIgnoredInLocalUseAndOnceLatched) {
  script_link_hangup();
  link_peek();  // the line notices the hang-up
  DoorControl[CTL_COM_PORT] = 0;
  check_carrier();
  script_kbd_push('a');
  uint8_t key;
  EXPECT_EQ(door_getkey(&key), 'a');
  DoorControl[CTL_COM_PORT] = 1;
  DoorControl[CTL_CARRIER_LATCH] = 1;
  check_carrier();
  door_printf("x");
  EXPECT_EQ(DoorControl[CTL_EXIT_CARRIER], 0);
}

TEST_F(KeysTest, AltKLeavesAsANormalQuit) {
  EXPECT_EXIT(
      {
        platform_set_exit_hook(report_exit);
        script_kbd_push(ALT_K);
        uint8_t key;
        door_getkey(&key);
      },
      testing::ExitedWithCode(1), "exit=1 time_up=0 event=0 idle=0 carrier=0");
}

TEST_F(KeysTest, HangUpWhileWaitingStartsTheCarrierExit) {
  EXPECT_EXIT(
      {
        platform_set_exit_hook(report_exit);
        script_link_hangup();
        uint8_t key;
        door_getkey(&key);
      },
      testing::ExitedWithCode(1),
      // No pause after the message: nobody is left on the line to read it.
      "exit=1 time_up=0 event=0 idle=0 carrier=255 at=09:05:30");
}

struct GetlineCase {
  uint8_t mode;
  int max_len;
  std::string keys;
  std::string text;
  std::string echo;
};

TEST_F(KeysTest, GetlineAcceptsByModeUpToTheLimit) {
  const GetlineCase cases[] = {
      {GETLINE_DIGITS, 2, "1x23\r", "12", "12"},
      {GETLINE_PRINTABLE, 5, "\bab\r", "ab", "ab"},
      {GETLINE_PRINTABLE, 5, "ab\bc\r", "ac", "ab\b \bc"},
      {GETLINE_PRINTABLE, 5,
       "\x01"
       "a\xe9~\r",
       "a\xe9~", "a\xe9~"},
      {GETLINE_LETTERS, 9, "a1 B!z\r", "a Bz", "a Bz"},
      {GETLINE_ANY, 3,
       "\x01"
       "a\x1b"
       "b\r",
       "\x01"
       "a\x1b",
       "\x01"
       "a\x1b"},
      {GETLINE_DIGITS, 0, "12\r", "", ""},
      {GETLINE_DIGITS, 3, "12\b\b\b9\r", "9", "12\b \b\b \b9"},
      {GETLINE_PRINTABLE, 4, std::string("a\0b\r", 4), "ab", "ab"},
  };
  door_ctl(255, CTL_ANSI);
  for (const GetlineCase& c : cases) {
    SCOPED_TRACE(c.keys);
    script_link_reset();
    script_link_input(c.keys.data(), c.keys.size());
    char buffer[16];
    memset(buffer, '#', sizeof(buffer));
    char* result = door_getline(33, c.max_len, buffer, c.mode);
    EXPECT_EQ(result, buffer);
    EXPECT_EQ(std::string(buffer), c.text);
    // Nothing past max_len + 1 bytes is touched.
    for (size_t i = static_cast<size_t>(c.max_len) + 1; i < sizeof(buffer);
         i++) {
      EXPECT_EQ(buffer[i], '#') << i;
    }
    EXPECT_EQ(sent(), c.echo + "\x1b[33m\n\r");
  }
}

}  // namespace
