// Shared set-up for the door kit's tests: a scripted caller on port 1, the
// scripted sysop keyboard, an 80 x 25 in-memory console and a fake clock
// standing at 09:05:30 UTC, with the kit switched on as start-up does.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "door/door.h"
#include "platform/platform.h"

// 2026-03-10 09:05:30 UTC.
constexpr int64_t DOOR_T0 = 1773133530;

// The local keyboard's code for an unlisted function key (F1): handled
// inside door_getkey without a return, it makes the caller's side next.
constexpr uint16_t KEY_LOCAL_NOOP = 0x3B00;

struct Typed {
  bool local;
  uint16_t code;  // a character, or a PC keyboard code for the sysop
};

// A door ending where a test did not expect it says so before the test
// program ends.
inline void unexpected_exit(int code) {
  fprintf(stderr, "the door ended with code %d inside a test\n", code);
  fflush(stderr);
}

// Bytes sent to the scripted caller since the last call.
inline std::string script_sent() {
  link_flush();
  std::vector<char> out(1 << 17);
  size_t n = script_link_output(out.data(), out.size());
  script_link_clear_output();
  return std::string(out.data(), n);
}

// Switches the door kit on as start-up does, with a scripted caller on
// COM1 and the scripted sysop keyboard, an 80 x 25 in-memory console and
// an hour left on the clock as it stands; what the link offers at its open
// is dropped.
inline void switch_door_on() {
  door_reset();
  console_init(80, 25);
  script_link_reset();
  script_kbd_reset();
  command_line = CommandLine{};
  command_line.link = LINK_SCRIPT;
  door_ctl(255, CTL_LOCAL_OUTPUT);
  door_ctl(255, CTL_LOCAL_INPUT);
  door_ctl(255, CTL_REMOTE_OUTPUT);
  door_ctl(255, CTL_REMOTE_INPUT);
  door_ctl(10, CTL_IDLE_LIMIT);
  door_ctl(1, CTL_COM_PORT);
  time_end = static_cast<int32_t>(clock_now() + 60 * 60);
  fossil_init("HOLDDRAW.LOG");
  script_sent();
}

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_set_exit_hook(unexpected_exit);
    clock_use_fake(DOOR_T0);
    switch_door_on();
  }

  void TearDown() override {
    link_close();
    clock_use_real();
  }

  std::string sent() { return script_sent(); }

  std::string row(int y) {
    char text[CONSOLE_MAX_WIDTH + 1];
    console_row_text(y, text, sizeof(text));
    std::string s(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  std::string full_row(int y) {
    char text[CONSOLE_MAX_WIDTH + 1];
    console_row_text(y, text, sizeof(text));
    return std::string(text);
  }

  // Queues keys from both sides so that door_getkey, which asks the side
  // that did not give the last key first, delivers them in this order: a
  // turn the wrong side would take gets a key that shows nothing (a NUL
  // from the caller, an unlisted function key from the sysop).
  void type(const std::vector<Typed>& keys) {
    for (const Typed& k : keys) {
      bool local_first = DoorControl[CTL_LAST_KEY_LOCAL] != 255;
      if (simulated_last_ != -1) local_first = simulated_last_ != 255;
      if (k.local != local_first) {
        if (local_first) {
          script_kbd_push(KEY_LOCAL_NOOP);
        } else {
          script_link_input("", 1);
        }
      }
      if (k.local) {
        script_kbd_push(k.code);
      } else {
        char c = static_cast<char>(k.code);
        script_link_input(&c, 1);
      }
      simulated_last_ = k.local ? 255 : 0;
    }
  }

  static std::vector<Typed> caller(const std::string& s) {
    std::vector<Typed> v;
    for (char c : s) v.push_back({false, static_cast<uint8_t>(c)});
    return v;
  }

  static std::vector<Typed> sysop(const std::string& s) {
    std::vector<Typed> v;
    for (char c : s) v.push_back({true, static_cast<uint8_t>(c)});
    return v;
  }

  static std::vector<Typed> join(std::vector<std::vector<Typed>> parts) {
    std::vector<Typed> v;
    for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  }

  int simulated_last_ = -1;
};

// Exit hook for death tests: reports the exit code and the reason slots
// on standard error, where EXPECT_EXIT matches them.
inline void report_exit(int code) {
  struct tm local;
  clock_local(clock_now(), &local);
  fprintf(stderr,
          "exit=%d time_up=%d event=%d idle=%d carrier=%d at=%02d:%02d:%02d "
          "deinit=%u peeks=%u local=%d\n",
          code, DoorControl[CTL_EXIT_TIME_UP], DoorControl[CTL_EXIT_EVENT],
          DoorControl[CTL_EXIT_IDLE], DoorControl[CTL_EXIT_CARRIER],
          local.tm_hour, local.tm_min, local.tm_sec,
          static_cast<unsigned>(fossil_call_count[5]),
          static_cast<unsigned>(fossil_call_count[0x0C]),
          DoorControl[CTL_LOCAL_OUTPUT]);
  fflush(stderr);
}
