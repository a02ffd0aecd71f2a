// Shared set-up for the game-record tests: a scratch directory that is
// also the working directory, settings pointing the data file and both
// bulletins into it, an empty record, a known caller and identity texts,
// and a fake clock.  ScreenTest adds a scripted caller with ANSI on.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "door/door_fixture.h"
#include "platform/platform.h"
#include "poker/poker.h"
#include "records/records.h"

namespace records_test {

// Seconds of a UTC calendar time (the fake clock reads as UTC).
inline int64_t utc(int year, int month, int day, int hour, int minute) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return static_cast<int64_t>(timegm(&t));
}

inline std::string read_file(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

inline void write_file(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline bool file_exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

inline void set_text(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}

// Fills one slot of the best table (best != 0) or the worst one.
inline void put_entry(GameData& d, int best, int slot, const char* name,
                      int32_t profit, const char* date, uint8_t game) {
  set_text(best ? d.top_name[slot] : d.worst_name[slot], SCORE_NAME_SIZE, name);
  set_text(best ? d.top_date[slot] : d.worst_date[slot], SCORE_DATE_SIZE, date);
  if (best) {
    d.top_profit[slot] = profit;
    d.top_game[slot] = game;
  } else {
    d.worst_profit[slot] = profit;
    d.worst_game[slot] = game;
  }
}

// Names of every file in dir, in order of name.
inline std::vector<std::string> dir_files(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/holddraw-rec-XXXXXX";
    char* made = mkdtemp(templ);
    ASSERT_NE(made, nullptr);
    dir_ = made;
    if (!getcwd(old_cwd_, sizeof old_cwd_)) old_cwd_[0] = 0;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    door_dir_ = dir_ + "/door/";
    std::filesystem::create_directory(door_dir_);

    settings_reset();
    std::snprintf(settings.door_path, sizeof settings.door_path, "%s",
                  door_dir_.c_str());
    std::snprintf(settings.ascii_score_path, sizeof settings.ascii_score_path,
                  "%s/HOLDDRAW.ASC", dir_.c_str());
    std::snprintf(settings.ansi_score_path, sizeof settings.ansi_score_path,
                  "%s/HOLDDRAW.ANS", dir_.c_str());
    std::snprintf(settings.log_path, sizeof settings.log_path, "HOLDDRAW.LOG");

    game_data_reset();
    game_data_lock_reset();
    play_state_reset();
    user_info_reset();
    std::snprintf(user_info.user_name, sizeof user_info.user_name,
                  "Test Caller");
    std::snprintf(id_product, sizeof id_product, "HoldDraw");
    std::snprintf(id_version, sizeof id_version, "1.0");
    std::snprintf(id_credit1, sizeof id_credit1, "Free");
    std::snprintf(id_credit2, sizeof id_credit2, "Software");
    std::snprintf(id_maker, sizeof id_maker, "HoldDraw Project");
    clock_use_fake(utc(2026, 3, 10, 9, 5));
  }

  void TearDown() override {
    update_saves_reset();  // no save helper outlives its test
    game_data_lock_reset();
    clock_use_real();
    if (old_cwd_[0] && chdir(old_cwd_) != 0) {
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string data_path() const { return door_dir_ + "HOLDDRAW.DAT"; }

  // The record as it lies in the data file (zeros when it is missing).
  GameData file_record() const {
    GameData d{};
    std::string bytes = read_file(data_path());
    std::memcpy(&d, bytes.data(), std::min(bytes.size(), sizeof d));
    return d;
  }

  void write_record(const GameData& d) const {
    write_file(data_path(),
               std::string(reinterpret_cast<const char*>(&d), sizeof d));
  }

  std::string dir_;
  std::string door_dir_;
  char old_cwd_[4096];
};

// A scripted caller on port 1 with ANSI on, an 80 x 25 console, the kit
// switched on as at start-up.
class ScreenTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    switch_door_on();
    door_ctl(255, CTL_ANSI);
  }

  void TearDown() override {
    link_close();
    RecordsTest::TearDown();
  }

  // Bytes sent to the caller since the last call.
  std::string sent() { return script_sent(); }

  void keys(const std::string& typed) {
    script_link_input(typed.data(), typed.size());
  }

  std::string row(int y) {
    char text[CONSOLE_MAX_WIDTH + 1];
    console_row_text(y, text, sizeof text);
    std::string s(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

// The caller's byte stream as lines of text between "\n\r" breaks, each
// with the SGR colour that was selected when its first visible character
// was sent (0 when none); other escape sequences are dropped.
struct ShownLine {
  int color;
  std::string text;
};

inline std::vector<ShownLine> shown_lines(const std::string& bytes) {
  std::vector<ShownLine> lines(1, ShownLine{0, ""});
  int color = 0;
  bool colored = false;
  for (size_t i = 0; i < bytes.size(); i++) {
    char c = bytes[i];
    if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      size_t j = i + 2;
      while (j < bytes.size() &&
             !std::isalpha(static_cast<unsigned char>(bytes[j])))
        j++;
      if (j < bytes.size() && bytes[j] == 'm')
        color = std::atoi(bytes.substr(i + 2, j - i - 2).c_str());
      i = j;
      continue;
    }
    if (c == '\n' && i + 1 < bytes.size() && bytes[i + 1] == '\r') {
      lines.push_back(ShownLine{0, ""});
      colored = false;
      i++;
      continue;
    }
    if (!colored && c != ' ') {
      lines.back().color = color;
      colored = true;
    }
    lines.back().text.push_back(c);
  }
  return lines;
}

}  // namespace records_test
