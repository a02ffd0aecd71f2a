// The exit-information record: the event time read at start-up and the
// record written back byte for byte, in both layouts.
#include <gtest/gtest.h>

#include <string>

#include "bbs/bbs.h"
#include "bbs/bbs_fixture.h"
#include "door/door.h"
#include "platform/platform.h"

using bbs_test::file_exists;
using bbs_test::read_file;
using bbs_test::ScratchDir;
using bbs_test::write_file;

namespace {

// 2026-03-10 14:05:09 UTC.
constexpr int64_t T0 = 1773151509;

// A xorshift generator with a fixed seed, so the same size gives the same bytes on each run. The
// seed must not be 0, because the shifts and xors would then yield 0 forever.
std::string noise(size_t size) {
  std::string bytes(size, 0);
  uint32_t x = 2463534242u;
  for (char& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<char>(x & 0xff);
  }
  return bytes;
}

// Stores 16 bits, low byte first. A negative value keeps its two's complement form: -20 becomes EC
// FF.
void put_word(std::string& image, size_t at, int v) {
  image[at] = static_cast<char>(v & 0xff);
  image[at + 1] = static_cast<char>((v >> 8) & 0xff);
}

// Writes a length byte of 5 and then the text. The text must be exactly five characters, since
// replace would change the size of the image with a longer or shorter one.
void put_short_text(std::string& image, size_t at, const char* five) {
  image[at] = 5;
  image.replace(at + 1, 5, five);
}

// Where the BBS keeps the fields in each record format.
const ExitLayout record_formats[2] = {
    {1493, 400, 387, 435, 453, 475},
    {2363, 1258, 721, 1293, 1307, 1317},
};

// The parameter is the record version, 1 or 2. It picks both the BBS type given to the door and
// the layout the test expects, and the two must agree.
class ExitInfo : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    door_reset();
    settings_reset();
    exit_record_reset();
    clock_use_fake(T0);
    door_ctl(GetParam() == 2 ? 172 : 171, CTL_BBS_TYPE);
    layout_ = &record_formats[GetParam() - 1];
  }
  void TearDown() override { clock_use_real(); }
  // Noise fills the bytes around the three fields, so a stray write elsewhere in the record shows
  // up in a comparison of the whole image.
  std::string record(const char* event, int used, int left) {
    std::string image = noise(layout_->size);
    put_short_text(image, layout_->event_at, event);
    put_word(image, layout_->used_at, used);
    put_word(image, layout_->left_at, left);
    return image;
  }
  ScratchDir dir_;
  const ExitLayout* layout_ = nullptr;
};

// Minutes count from 14:05, and a time already past means tomorrow: 14:04 is 1440 - 1 = 1439 away,
// and 00:00 is 595. The seconds of the present time carry over, so an event at 14:05 gives T0
// itself.
TEST_P(ExitInfo, EventMinutes) {
  struct Case {
    const char* event;
    int minutes;
  };
  const Case cases[] = {
      {"14:05", 0},   {"14:06", 1},   {"14:04", 1439},
      {"00:00", 595}, {"23:59", 594}, {"15:30", 85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    // Cleared for each row so that the 255 checked below must come from this read.
    door_ctl(0, CTL_EVENT_KNOWN);
    write_file("EXITINFO.BBS", record(c.event, 0, 0));
    ASSERT_EQ(read_exitinfo("EXITINFO.BBS"), 0);
    EXPECT_EQ(event_time, T0 + c.minutes * 60);
    EXPECT_EQ(door_ctl(DOOR_CTL_QUERY, CTL_EVENT_KNOWN), 255);
  }
}

// A record that names no event: its text empty (length 0, as a BBS with
// no event configured writes it, or a record too short to hold it) or a
// time no clock shows.
TEST_P(ExitInfo, NoEventKnown) {
  struct Case {
    const char* what;
    std::string text;  // length byte and five characters
  };
  const Case cases[] = {
      {"empty", std::string(6, '\0')},
      {"empty, old text behind it", std::string("\0"
                                                "15:30",
                                                6)},
      {"hour 24",
       "\x05"
       "24:00"},
      {"minute 75",
       "\x05"
       "12:75"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    door_ctl(0, CTL_EVENT_KNOWN);
    event_time = 0;
    std::string image = record("15:30", 0, 0);
    image.replace(layout_->event_at, 6, c.text);
    write_file("EXITINFO.BBS", image);
    ASSERT_EQ(read_exitinfo("EXITINFO.BBS"), 0);
    EXPECT_EQ(door_ctl(DOOR_CTL_QUERY, CTL_EVENT_KNOWN), 0);
    EXPECT_EQ(event_time, 0);
  }
  // A record cut before its event text names none either.
  door_ctl(0, CTL_EVENT_KNOWN);
  write_file("EXITINFO.BBS", record("15:30", 0, 0).substr(0, 300));
  ASSERT_EQ(read_exitinfo("EXITINFO.BBS"), 0);
  EXPECT_EQ(door_ctl(DOOR_CTL_QUERY, CTL_EVENT_KNOWN), 0);
}

// Used time moves against the change in time left: used after = 100 + 60 - left at end. Ending
// with 75 gives 85, and ending with 50 gives 110.
TEST_P(ExitInfo, RoundTripChangesOnlyTheDoorsFields) {
  struct Case {
    int left_at_end;
    int chat_held;
    int used_after;
  };
  // 60 minutes in the record at start, 100 used.
  const Case cases[] = {{75, 0, 85}, {50, 255, 110}, {60, 0, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left_at_end);
    std::string original = record("15:30", 100, 60);
    write_file("EXITINFO.BBS", original);
    ASSERT_EQ(read_exitinfo("EXITINFO.BBS"), 0);
    // The stamp is the time of writing, 61 seconds on.
    time_end = static_cast<int32_t>(T0 + 61 + c.left_at_end * 60 + 30);
    door_ctl(static_cast<int16_t>(c.chat_held), CTL_CHAT_HELD);
    // 61 seconds take the clock from 14:05:09 to 14:06:10, so the stamp tells the time of writing
    // from the time of reading.
    clock_advance_ms(61 * 1000);
    ASSERT_EQ(write_exitinfo("EXITINFO.BBS"), 0);

    std::string expected = original;
    put_word(expected, layout_->used_at, c.used_after);
    put_word(expected, layout_->left_at, c.left_at_end);
    put_short_text(expected, layout_->stamp_at, "14:06");
    // The chat byte is set to 0 only if chat was held; otherwise its noise must survive.
    if (c.chat_held) expected[layout_->chat_at] = 0;
    EXPECT_EQ(read_file("EXITINFO.BBS"), expected);
    clock_use_fake(T0);
  }
}

TEST_P(ExitInfo, ShortFileIsWrittenBackWhole) {
  std::string original = record("15:30", 0, 10).substr(0, 100);
  write_file("EXITINFO.BBS", original);
  ASSERT_EQ(read_exitinfo("EXITINFO.BBS"), 0);
  // The 5 spare seconds are dropped, leaving 20 whole minutes.
  time_end = static_cast<int32_t>(T0 + 20 * 60 + 5);
  ASSERT_EQ(write_exitinfo("EXITINFO.BBS"), 0);
  std::string written = read_file("EXITINFO.BBS");
  ASSERT_EQ(written.size(), layout_->size);
  EXPECT_EQ(written.substr(0, 100), original);
  EXPECT_EQ(written[layout_->left_at], 20);
  // 0 used, 0 in the field at start (not read), 20 left: used goes to -20.
  EXPECT_EQ(static_cast<uint8_t>(written[layout_->used_at]), 0xEC);
  EXPECT_EQ(static_cast<uint8_t>(written[layout_->used_at + 1]), 0xFF);
}

TEST_P(ExitInfo, MissingOrUnwritableFile) {
  // A failed read returns 1 and leaves the event unknown.
  EXPECT_EQ(read_exitinfo("EXITINFO.BBS"), 1);
  EXPECT_EQ(door_ctl(DOOR_CTL_QUERY, CTL_EVENT_KNOWN), 0);
  EXPECT_EQ(write_exitinfo("no-dir/EXITINFO.BBS"), 1);
  // No waiting for a file that cannot be created.
  EXPECT_EQ(clock_now(), T0);
}

TEST_P(ExitInfo, NoExitRecordConfigured) {
  // With this setting both calls succeed without a file, and the name passed is not used as a path
  // to create.
  settings.no_exitinfo = 1;
  EXPECT_EQ(read_exitinfo("NONE"), 0);
  EXPECT_EQ(door_ctl(DOOR_CTL_QUERY, CTL_EVENT_KNOWN), 0);
  time_end = static_cast<int32_t>(T0 + 600);
  EXPECT_EQ(write_exitinfo("NONE"), 0);
  EXPECT_FALSE(file_exists("NONE"));
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, ExitInfo, ::testing::Values(1, 2));

}  // namespace
