// Player interface: read-outs, volume steps, jumps, pause at start, titles and failures.
#include <cmath>
#include <cstring>

#include "player/api/volume_table.h"
#include "tests/player/api_fixture.h"
#include "xmplayer_render.h"

// Checks the player interface as a caller sees it: calls go in, and the read-outs, titles and
// error texts that come back are compared with fixed values or with the same song rendered
// offline. The fixture sends playback to the null sound device, adds SRC_MEMORY to the flags in
// play() and stops the song after each test. Where exact read-outs matter, the device is slowed
// before the play so that block 0 is still the one described; where streaming has to catch up, the
// test polls. The volume outlives a song, so the test that varies it ends by putting step 25 back.
extern "C" int c_caller_sees_idle_player(void);

namespace api_test {
namespace {

TEST(CHeader, CallableFromC) { EXPECT_EQ(c_caller_sees_idle_player(), 1); }

TEST(VolumeTable, FollowsTwoDecibelStepsAndSilencesAtStepZero) {
  // Entry 0 stands outside the rule below, which would give 104 for it; hence the loop starts at
  // 1.
  EXPECT_EQ(xm::VOLUME_TABLE[0], 1u);
  for (uint32_t i = 1; i < xm::VOLUME_STEPS; ++i) {
    // Ten steps are a factor of ten: step 25 gives 32768 and step 15 gives 3276.8, rounded to
    // 3277. The index becomes a double before 25 is taken off, since an unsigned difference would
    // wrap for the steps below 25.
    auto rule = static_cast<uint32_t>(std::lround(32768.0 * std::pow(10.0, (double(i) - 25) / 10)));
    EXPECT_EQ(xm::VOLUME_TABLE[i], rule) << "entry " << i;
  }
}

TEST_F(PlayerApiTest, ReadOutsAreEmptyWhenNothingPlays) {
  expect_idle("before any play");
  player_stop();
  expect_idle("after a stop with nothing playing");
  std::vector<uint8_t> song = tone_song({});
  // Read-outs must be seen non-empty once, or the idle checks after the stop would prove nothing.
  ASSERT_NE(play(song), nullptr) << player_last_error();
  EXPECT_EQ(title(), "Test song");
  EXPECT_NE(player_elapsed_ms(), 0u);
  player_stop();
  expect_idle("after a stop");
  player_stop();
  expect_idle("after a second stop");
}

// A module cut short after its patterns plays, and says what it lacks
// until the next play.
TEST_F(PlayerApiTest, DamagedModulePlaysWithAWarning) {
  std::vector<uint8_t> whole = tone_song({});
  std::vector<uint8_t> cut(whole.begin(), whole.end() - 30);
  ASSERT_NE(play(cut), nullptr) << player_last_error();
  EXPECT_STRNE(player_last_warning(), "");
  EXPECT_NE(std::strstr(player_last_warning(), "cut short inside instrument 1"), nullptr) << player_last_warning();
  ASSERT_NE(play(whole), nullptr) << player_last_error();
  EXPECT_STREQ(player_last_warning(), "");
}

TEST_F(PlayerApiTest, NullSourceOnlyStops) {
  std::vector<uint8_t> song = tone_song({});
  ASSERT_NE(play(song), nullptr) << player_last_error();
  // Calls the interface directly, because play() would pass a real pointer. NULL comes back here
  // without an error text: this is a way to stop, not a failure.
  EXPECT_EQ(player_play(nullptr, 0, SRC_MEMORY), nullptr);
  EXPECT_STREQ(player_last_error(), "");
  expect_idle("after a play without a source");
}

TEST_F(PlayerApiTest, ReadOutsDescribeBlockZeroRightAfterPlay) {
  SongShape shape;
  shape.bpm = 125;  // 960 frames per tick
  std::vector<uint8_t> song = tone_song(shape);
  OfflineSong reference = render_offline(song, 0, 32768, 1);
  ASSERT_EQ(reference.levels.size(), 1u);
  player_set_volume(25);
  slow_device();
  // The elapsed time expected below drops the fraction of a millisecond in each run. Block 0 is
  // 960 + 64 frames, 20 + 1 ms; block 1 is 896 + 128, 18 + 2 ms; block 2 is 832 + 192, 17 + 4 ms.
  // That makes 62 ms for three blocks, 310 for fifteen, and 331 with the sixteenth, which starts
  // on a tick again.
  ASSERT_NE(play(song), nullptr) << player_last_error();
  // 16 blocks of 1,024 frames, counted per run of at most one tick: 331, not 341.
  EXPECT_EQ(player_elapsed_ms(), 331u);
  EXPECT_EQ(player_levels(), reference.levels[0]);
  EXPECT_EQ(player_row_order(), reference.row_orders[0]);
  // Without this, two silent renders would agree and the comparison of levels would pass.
  EXPECT_NE(player_levels(), 0u);
}

TEST_F(PlayerApiTest, VolumeStepsChooseTheMasterVolumeWhichCarriesOver) {
  static const struct {
    uint32_t step;
    uint32_t master_volume;
  } cases[] = {
      {25, 32768}, {26, 32768}, {1000, 32768}, {0xFFFFFFFF, 32768}, {15, 3277}, {0, 1},
  };
  std::vector<uint8_t> song = tone_song({});
  slow_device();
  for (const auto& c : cases) {
    // The reference takes the master volume itself, not the step, so equal levels show which
    // volume the step chose. Steps above 25 must act as 25.
    OfflineSong reference = render_offline(song, 0, c.master_volume, 1);
    ASSERT_EQ(reference.levels.size(), 1u);
    player_set_volume(c.step);
    // Set before the song, heard in it; and again in the song after it.
    for (int song_number = 1; song_number <= 2; ++song_number) {
      ASSERT_NE(play(song), nullptr) << player_last_error();
      EXPECT_EQ(player_levels(), reference.levels[0]) << "step " << c.step << ", song " << song_number;
      EXPECT_EQ(player_elapsed_ms(), 331u) << "the song runs on at step " << c.step;
    }
    // Step 0 maps to a master volume of 1, not 0; the levels still have to come out as zero while
    // the elapsed time above is that of any other step.
    if (c.master_volume == 1) {
      EXPECT_EQ(player_levels(), 0u) << "step 0 is silent";
    }
  }
  player_set_volume(25);
}

TEST_F(PlayerApiTest, JumpTakesItsOrderAndGoesToZeroBeyondTheSong) {
  SongShape shape;
  shape.order_count = 4;
  shape.rows = 4;
  shape.tempo = 31;  // rows of 31 ticks at 32 BPM: 2.4 s each, so that row 0 of an order is still
  shape.bpm = 32;    // heard when a busy machine lets this thread look only now and then
  std::vector<uint8_t> song = tone_song(shape);
  ASSERT_NE(play(song), nullptr) << player_last_error();
  static const struct {
    uint32_t position;
    uint32_t order;
  } cases[] = {
      {2, 2},
      {4, 0},  // the song's length
      {0x10003, 3},  // only the low 16 bits count
      {0xFFFF, 0},
  };
  for (const auto& c : cases) {
    // Neighbouring cases expect different orders (2, 0, 3, 0, after a start in order 0), so the
    // wait below cannot be met by the order heard before the jump.
    player_jump_to_order(c.position);
    // Order and row come from one read, the first that shows the new order: each jump lands on row 0.
    uint32_t heard = 0;
    // The order is in the upper 16 bits and the row in the lower. The lambda keeps the value it
    // tested, so the row checked afterwards belongs to that same read.
    EXPECT_TRUE(wait_until([&] { return (heard = player_row_order()) >> 16 == c.order; }, 20000))
        << "position " << c.position << " heard as order " << (heard >> 16);
    EXPECT_EQ(heard & 0xFFFF, 0u) << "position " << c.position;
  }
}

TEST_F(PlayerApiTest, StartPausedIsSilentAndStillUntilResumed) {
  std::vector<uint8_t> song = tone_song({});
  ASSERT_NE(play(song, FLAG_START_PAUSED), nullptr) << player_last_error();
  EXPECT_EQ(title(), "Test song");
  // Gives the streaming time to move on, so that zeros afterwards mean a held song and not merely
  // an early look.
  pause_ms(100);
  EXPECT_EQ(player_elapsed_ms(), 0u);
  EXPECT_EQ(player_levels(), 0u);
  EXPECT_EQ(player_row_order(), 0u);
  player_resume();
  EXPECT_TRUE(wait_until([] { return player_elapsed_ms() > 0; }));
  EXPECT_TRUE(wait_until([] { return player_levels() != 0; }));
}

TEST_F(PlayerApiTest, SecondPlayReplacesTheFirstSong) {
  SongShape first;
  first.title = "First song";
  first.bpm = 60;
  SongShape second;
  second.title = "Second song";
  ASSERT_NE(play(tone_song(first)), nullptr) << player_last_error();
  pause_ms(50);
  // Slowed before the second play, so that its read-outs stay on block 0 while they are checked;
  // time carried over from the first song would push the count past 331.
  slow_device();
  ASSERT_NE(play(tone_song(second)), nullptr) << player_last_error();
  EXPECT_EQ(title(), "Second song");
  EXPECT_EQ(player_elapsed_ms(), 331u) << "the read-outs start afresh";
}

TEST_F(PlayerApiTest, TitleInBothWidths) {
  // The lengths run from empty to 20 characters, which with the terminator fill the 21 wide
  // characters exactly.
  static const char* const titles[] = {"", "X", "Jingle bells", "Twenty characters!!!"};
  for (const char* text : titles) {
    SongShape shape;
    shape.title = text;
    ASSERT_NE(play(tone_song(shape)), nullptr) << player_last_error();
    char narrow[24];
    // A non-zero fill makes a missing terminator show up in the string comparison.
    std::memset(narrow, 0x55, sizeof narrow);
    EXPECT_EQ(player_title(narrow), narrow);
    EXPECT_STREQ(narrow, text);
    uint16_t wide[22];
    wide[21] = 0x5555;
    EXPECT_EQ(player_title_wide(wide), wide);
    size_t length = std::strlen(text);
    // Runs to length inclusive, so the terminating zero is compared too.
    for (size_t i = 0; i <= length; ++i) {
      EXPECT_EQ(wide[i], static_cast<unsigned char>(text[i])) << "\"" << text << "\" at " << i;
    }
    EXPECT_EQ(wide[21], 0x5555) << "only 21 characters are written";
  }
}

TEST_F(PlayerApiTest, FailuresReturnNullReleaseAllAndSayWhy) {
  std::vector<uint8_t> song = tone_song({});
  std::vector<uint8_t> not_a_module(400, 0x41);
  // The flags in the expected texts include the SRC_MEMORY bit that play() adds: 4 is reported
  // within 0x5, and FLAG_ONE_PASS | 0x100 within 0x121.
  static const struct {
    const char* name;
    bool device_missing;
    bool valid_song;
    uint32_t flags;
    int kind;
    const char* error;  // null: any non-empty text
  } cases[] = {
      {"no audio device", true, true, 0, PLAYER_ERROR_AUDIO, "no audio device"},
      {"not a module", false, false, 0, PLAYER_ERROR_NOT_A_MODULE, nullptr},
      {"unknown flag", false, true, 4, PLAYER_ERROR_ARGUMENT, "unknown flag bits 0x4 in the flags 0x5"},
      {"render flag", false, true, FLAG_ONE_PASS | 0x100, PLAYER_ERROR_ARGUMENT,
       "unknown flag bits 0x120 in the flags 0x121 (FLAG_ONE_PASS is for renders only)"},
  };
  for (const auto& c : cases) {
    // A song is playing before each failing call, so the idle check afterwards shows that a failed
    // play also ends the song before it. The device may be taken away only after this play, which
    // needs it.
    ASSERT_NE(play(song), nullptr) << player_last_error();
    no_device(c.device_missing);
    EXPECT_EQ(play(c.valid_song ? song : not_a_module, c.flags), nullptr) << c.name;
    EXPECT_EQ(player_last_error_kind(), c.kind) << c.name;
    if (c.error) {
      EXPECT_STREQ(player_last_error(), c.error) << c.name;
    } else {
      EXPECT_STRNE(player_last_error(), "") << c.name;
    }
    expect_idle(c.name);
    // The next case starts with a play that must succeed, so the device has to be back by then.
    no_device(false);
  }
  EXPECT_EQ(player_play("/no/such/file.xm", 0, SRC_FILE), nullptr);
  EXPECT_STRNE(player_last_error(), "");
  EXPECT_EQ(player_last_error_kind(), PLAYER_ERROR_CANNOT_READ);
  ASSERT_NE(play(song), nullptr);
  EXPECT_STREQ(player_last_error(), "") << "a success clears the reason";
  EXPECT_EQ(player_last_error_kind(), PLAYER_OK);
}

}  // namespace
}  // namespace api_test
