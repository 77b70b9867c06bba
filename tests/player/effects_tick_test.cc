// Tests of the later-tick effect handlers and the volume column, called directly.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "tests/player/effects_fixture.h"

namespace xm_test {
namespace {

using xm::Channel;

// The parameter's nibbles are semitones above the note: 4 x 64 = 256 and 7 x 64 = 448. The tick
// modulo 3 picks the offset, so tick 5 (5 mod 3 = 2) gives 448 and tick 6 is back at 0.
TEST_F(EffectsTest, Arpeggio047CyclesByTickIncludingDelayedTicks) {
  // Linear table: 64 units a semitone. Ticks 6.. are those a pattern delay adds.
  ch.effective_note = 48;
  const int32_t delta[] = {0, 256, 448, 0, 256, 448, 0, 256, 448};
  for (int32_t t = 1; t < 9; ++t) {
    tick(t, 0, 0x47);
    EXPECT_EQ(ch.pitch_delta, delta[t]) << "tick " << t;
    // The pitch flag is due even where the offset is 0, since the tick before left the pitch
    // raised by 448.
    EXPECT_EQ(ch.update_flags, xm::UPD_PITCH) << "tick " << t;
  }
  // The tick before this one set UPD_PITCH, so the 0 expected here also shows that flags do not
  // carry over from tick to tick.
  tick(1, 0, 0x00);
  EXPECT_EQ(ch.update_flags, 0) << "parameter 0 is no arpeggio";
}

// A step is 4 x the memory byte: 0x10 moves 64, so 1000 becomes 936 or 1064. 100 - 1020 would be
// -920 and stops at 1. The lower limit holds for the downward slide too: -5000 + 4 is still below
// 1 and is raised to it.
TEST_F(EffectsTest, PortamentosStopAtPeriodOne) {
  static const struct {
    const char* name;
    uint8_t effect;
    uint8_t memory;
    int32_t period, expected;
  } cases[] = {
      {"up by 4 x 255 from 100", 1, 0xFF, 100, 1},
      {"up normal step", 1, 0x10, 1000, 936},
      {"up from a period below 1", 1, 0x01, -40, 1},
      {"down normal step", 2, 0x10, 1000, 1064},
      {"down from far below 1 stops at 1", 2, 0x01, -5000, 1},
      {"down saturates", 2, 0xFF, std::numeric_limits<int32_t>::max() - 5,
       std::numeric_limits<int32_t>::max()},
  };
  for (const auto& c : cases) {
    ch.period = c.period;
    // The tick below passes parameter 0, so the step can come only from this memory, which both
    // directions read.
    ch.porta_memory = c.memory;
    tick(1, c.effect, 0x00);
    EXPECT_EQ(ch.period, c.expected) << c.name;
    EXPECT_EQ(ch.update_flags, xm::UPD_PITCH) << c.name;
  }
}

TEST_F(EffectsTest, VolumeColumnVibratoCancelledByPortamento) {
  ch.wave_control = 2;
  ch.vibrato_speed = 4;
  cell.volume_byte = 0xB8;
  tick(1, 0, 0x00);
  EXPECT_EQ(ch.pitch_delta, 15) << "By alone";
  cell.volume_byte = 0xB8;
  ch.porta_memory = 1;
  // The volume byte that gave 15 a tick ago must now leave 0: the portamento also clears the
  // offset that the earlier vibrato left in pitch_delta.
  tick(2, 1, 0x00);
  EXPECT_EQ(ch.pitch_delta, 0) << "By with 1xx";
  cell.volume_byte = 0xB8;
  tick(3, 2, 0x00);
  EXPECT_EQ(ch.pitch_delta, 0) << "By with 2xx";
}

TEST_F(EffectsTest, SlideWithVibratoMatchesPlainSlide) {
  ch.wave_control = 2;
  ch.vibrato_speed = 8;
  ch.vibrato_depth = 8;
  // The slide takes the low nibble of its memory, 2, on each of five ticks: 32 - 5 x 2 = 22, the
  // same for all three effects.
  for (uint8_t effect : {uint8_t{6}, uint8_t{10}, uint8_t{5}}) {
    ch.volume = 32;
    ch.volslide_memory = 0x02;
    for (int32_t t = 1; t < 6; ++t) tick(t, effect, 0x00);
    EXPECT_EQ(ch.volume, 22) << "effect " << int{effect};
    // Tested as a single bit, because the vibrato or portamento half of these effects may flag a
    // pitch change as well.
    EXPECT_TRUE(ch.update_flags & xm::UPD_VOLUME) << "effect " << int{effect};
  }
}

TEST_F(EffectsTest, TremoloChangesOnlyThisTicksOffset) {
  ch.volume = 32;
  ch.tremolo_speed = 16;
  ch.tremolo_depth = 15;
  ch.tremolo_pos = 16;  // sine crest
  tick(1, 7, 0x00);
  EXPECT_EQ(ch.volume_delta, 59);
  EXPECT_EQ(ch.volume, 32);
  // The position moves on by the speed, 16 + 16 = 32, after the offset was read at 16.
  EXPECT_EQ(ch.tremolo_pos, 32);
  EXPECT_EQ(ch.update_flags, xm::UPD_VOLUME);
}

// A nonzero high nibble slides right and the low one is then ignored: 0x24 takes 100 to 102. The
// effect column limits the result to 0..255, so 300 + 1 ends at 255, while the volume column lets
// 10 - 15 = -5 and 250 + 15 = 265 stand.
TEST_F(EffectsTest, PanningSlidesClampOnlyInTheEffectColumn) {
  static const struct {
    const char* name;
    uint8_t volume_byte, effect, memory;
    int32_t panning, expected;
  } cases[] = {
      {"P0F stops at 0", 0, 25, 0x0F, 10, 0},
      {"PF0 stops at 255", 0, 25, 0xF0, 250, 255},
      {"P high nibble wins", 0, 25, 0x24, 100, 102},
      {"P pulls a wide panning back to 255", 0, 25, 0x10, 300, 255},
      {"volume column left goes below 0", 0xDF, 0, 0, 10, -5},
      {"volume column right goes above 255", 0xEF, 0, 0, 250, 265},
  };
  for (const auto& c : cases) {
    ch.panning = c.panning;
    ch.panslide_memory = c.memory;
    cell.volume_byte = c.volume_byte;
    tick(1, c.effect, 0x00);
    EXPECT_EQ(ch.panning, c.expected) << c.name;
    EXPECT_EQ(ch.update_flags, xm::UPD_PANNING) << c.name;
  }
}

// The value and its memory belong to the song, so no channel flag reports the change. The slide
// keeps to no 0..64 range: 10 - 15 gives -5 and 64 + 2 gives 66. Only the 32-bit limit holds it,
// as in the last case, where adding 15 would overflow.
TEST_F(EffectsTest, GlobalVolumeSlideUsesTheSongMemoryAndSetsNoFlag) {
  static const struct {
    const char* name;
    uint8_t memory;
    int32_t global_volume, expected;
  } cases[] = {
      {"H0F down", 0x0F, 10, -5},
      {"H20 up beyond 64", 0x20, 64, 66},
      {"high nibble wins", 0x21, 10, 12},
      {"saturates", 0xF0, std::numeric_limits<int32_t>::max() - 1, std::numeric_limits<int32_t>::max()},
  };
  for (const auto& c : cases) {
    m.global_volume = c.global_volume;
    m.global_volslide_memory = c.memory;
    tick(1, 17, 0x00);
    EXPECT_EQ(m.global_volume, c.expected) << c.name;
    EXPECT_EQ(ch.update_flags, 0) << c.name;
  }
}

TEST_F(EffectsTest, RetriggersAndNoteCutFallOnTheirTicks) {
  static const struct {
    const char* name;
    uint8_t effect, param;
    // Effect 27 reads these two from the channel, its parameter being 0 in all the cases. Mode 6
    // takes two thirds, rounded down each time: 64, 42, 28, 18, 12, 8. Mode 8 leaves the volume as
    // it is but still flags it, whereas mode 0 flags the trigger alone.
    uint8_t retrig_mode, retrig_interval;
    // Sums of the UPD_ bits: 8 trigger, 2 volume, 1 pitch. So 11 is a restart with pitch and
    // volume, 10 one with volume, and 2 a volume change such as the note cut.
    uint8_t flags[6];   // update_flags on ticks 1..5 (index 0 unused)
    int32_t volume[6];  // volume after ticks 1..5, from 64
  } cases[] = {
      {"E93 at speed 6: tick 3 only", 14, 0x93, 0, 0, {0, 0, 0, 11, 0, 0}, {0, 64, 64, 64, 64, 64}},
      {"E90 nothing", 14, 0x90, 0, 0, {0, 0, 0, 0, 0, 0}, {0, 64, 64, 64, 64, 64}},
      {"EC3 cuts on tick 3", 14, 0xC3, 0, 0, {0, 0, 0, 2, 0, 0}, {0, 64, 64, 0, 0, 0}},
      {"EC0 no cut", 14, 0xC0, 0, 0, {0, 0, 0, 0, 0, 0}, {0, 64, 64, 64, 64, 64}},
      {"EC9 never reached", 14, 0xC9, 0, 0, {0, 0, 0, 0, 0, 0}, {0, 64, 64, 64, 64, 64}},
      {"R61 every tick", 27, 0, 6, 1, {0, 10, 10, 10, 10, 10}, {0, 42, 28, 18, 12, 8}},
      {"R82 keeps the volume", 27, 0, 8, 2, {0, 0, 10, 0, 10, 0}, {0, 64, 64, 64, 64, 64}},
      {"R03 restarts only", 27, 0, 0, 3, {0, 0, 0, 8, 0, 0}, {0, 64, 64, 64, 64, 64}},
      {"RF0 interval 0 nothing", 27, 0, 15, 0, {0, 0, 0, 0, 0, 0}, {0, 64, 64, 64, 64, 64}},
      {"RF2 doubles unclamped", 27, 0, 15, 2, {0, 0, 10, 0, 10, 0}, {0, 64, 128, 128, 256, 256}},
  };
  for (const auto& c : cases) {
    ch.volume = 64;
    ch.retrig_mode = c.retrig_mode;
    ch.retrig_interval = c.retrig_interval;
    // Speed 6 has later ticks 1..5, so a cut on tick 9 falls outside the row. Interval 2 acts on
    // ticks 2 and 4; an interval of 0 must do nothing rather than be divided by.
    for (int32_t t = 1; t < 6; ++t) {
      tick(t, c.effect, c.param);
      EXPECT_EQ(ch.update_flags, c.flags[t]) << c.name << ", tick " << t;
      EXPECT_EQ(ch.volume, c.volume[t]) << c.name << ", tick " << t;
    }
  }
}

// A voice in the middle of an older note. Its values differ from those a new note starts with, so
// that a field the delayed start forgets to reset shows up: period 3000 against note_period 4608,
// for example.
class NoteDelayTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    sample.volume = 48;
    ch.note_period = 4608;
    ch.period = 3000;
    ch.volume = 10;
    ch.panning = 77;
    ch.fade_volume = 1000;
    ch.vol_env_volume = 40;
    ch.vol_env_tick = 5;
    ch.pan_env_point = 2;
    ch.autovib_pos = 9;
    ch.released = 1;
    ch.vibrato_pos = 12;
    ch.tremolo_pos = 12;
  }
};

TEST_F(NoteDelayTest, ED2StartsOnTick2AtTheVolumeColumnsVolume) {
  // Volume bytes from 0x10 set the volume to the byte less 0x10, here 32, which must win over the
  // sample's 48.
  cell.volume_byte = 0x30;
  tick(1, 14, 0xD2);
  EXPECT_EQ(ch.update_flags, 0) << "tick 1 leaves the voice alone";
  EXPECT_EQ(ch.period, 3000);

  tick(2, 14, 0xD2);
  EXPECT_EQ(ch.update_flags, xm::UPD_PITCH | xm::UPD_VOLUME | xm::UPD_TRIGGER);
  EXPECT_EQ(ch.volume, 32);
  EXPECT_EQ(ch.period, 4608);
  EXPECT_EQ(ch.panning, 77) << "no default panning";
  EXPECT_EQ(ch.fade_volume, 65536);
  // The envelope volume restarts at 64 here because it stood at 40; a value of 9 or less is
  // treated differently, as the next test shows.
  EXPECT_EQ(ch.vol_env_volume, 64);
  EXPECT_EQ(ch.vol_env_tick, 0);
  EXPECT_EQ(ch.pan_env_point, 0);
  EXPECT_EQ(ch.autovib_pos, 0);
  EXPECT_EQ(ch.released, 0);
  EXPECT_EQ(ch.vibrato_pos, 0);
  EXPECT_EQ(ch.tremolo_pos, 0);

  for (int32_t t = 3; t < 6; ++t) {
    cell.volume_byte = 0x65;  // a slide on these ticks is not heard
    tick(t, 14, 0xD2);
    EXPECT_EQ(ch.update_flags, 0) << "tick " << t;
  }
}

TEST_F(NoteDelayTest, StartTakesTheSamplesVolumeAndKeepsRunningWaves) {
  static const struct {
    const char* name;
    uint8_t volume_byte;
    // The boundary lies between 9 and 10: from 10 the start puts the envelope volume at 64, at 9
    // it puts it at 0.
    int32_t env_before;
    // The low nibble controls the vibrato and the high one the tremolo. A control of 4 or 6 keeps
    // that wave's position at 12, while the other wave returns to 0.
    uint8_t wave_control;
    int32_t volume, env_after;
    uint8_t vibrato_pos, tremolo_pos;
  } cases[] = {
      {"sample volume", 0x00, 10, 0x00, 48, 64, 0, 0},
      {"envelope 9 silences", 0x00, 9, 0x00, 48, 0, 0, 0},
      {"vibrato control 4 keeps its position", 0x00, 64, 0x04, 48, 64, 12, 0},
      {"tremolo control 6 keeps its position", 0x00, 64, 0x60, 48, 64, 0, 12},
      {"volume column slide acts again", 0x62, 64, 0x00, 46, 64, 0, 0},
  };
  for (const auto& c : cases) {
    // Run again for each case, since the start before it has overwritten the period, envelope and
    // wave positions.
    SetUp();
    ch.vol_env_volume = c.env_before;
    ch.wave_control = c.wave_control;
    cell.volume_byte = c.volume_byte;
    tick(3, 14, 0xD3);
    // The sample's volume is loaded before the volume column acts, so slide 0x62 gives 48 - 2 = 46
    // and not 10 - 2.
    EXPECT_EQ(ch.volume, c.volume) << c.name;
    EXPECT_EQ(ch.vol_env_volume, c.env_after) << c.name;
    EXPECT_EQ(ch.vibrato_pos, c.vibrato_pos) << c.name;
    EXPECT_EQ(ch.tremolo_pos, c.tremolo_pos) << c.name;
  }
}

TEST_F(NoteDelayTest, ED0NeverStarts) {
  for (int32_t t = 1; t < 6; ++t) {
    tick(t, 14, 0xD0);
    EXPECT_EQ(ch.update_flags, 0) << "tick " << t;
  }
  // Still the old period, not note_period: delay 0 matches none of the later ticks.
  EXPECT_EQ(ch.period, 3000);
}

// The high nibble picks the command and the low one its amount: 0xC4 sets panning 4 x 16 = 64,
// 0xD3 moves it to 128 - 3 = 125. Set volumes end at 0x50, so 0x51 changes nothing.
TEST_F(EffectsTest, VolumeColumnFirstTick) {
  static const struct {
    const char* name;
    uint8_t v;
    int32_t volume, panning;  // from 32 and 128
    // Panning commands add 4 to the 8 already there. Volume commands add no flag on the first
    // tick, and tone portamento clears the trigger, so the old note keeps sounding.
    uint8_t flags;            // from UPD_TRIGGER
  } cases[] = {
      {"0x0F nothing", 0x0F, 32, 128, 8},
      {"0x10 volume 0", 0x10, 0, 128, 8},
      {"0x50 volume 64", 0x50, 64, 128, 8},
      {"0x51 nothing", 0x51, 32, 128, 8},
      {"0x65 slide down", 0x65, 27, 128, 8},
      {"0x75 slide up", 0x75, 37, 128, 8},
      {"0x8F fine down below nothing", 0x8F, 17, 128, 8},
      {"0x93 fine up", 0x93, 35, 128, 8},
      {"0xC4 panning", 0xC4, 32, 64, 12},
      {"0xD3 panning left", 0xD3, 32, 125, 12},
      {"0xE3 panning right", 0xE3, 32, 131, 12},
      {"0xF2 tone portamento cancels the note", 0xF2, 32, 128, 0},
  };
  for (const auto& c : cases) {
    ch = Channel{};
    ch.volume = 32;
    ch.panning = 128;
    ch.update_flags = xm::UPD_TRIGGER;
    xm::volume_column_row(ch, c.v);
    EXPECT_EQ(ch.volume, c.volume) << c.name;
    EXPECT_EQ(ch.panning, c.panning) << c.name;
    EXPECT_EQ(ch.update_flags, c.flags) << c.name;
  }
}

// A zero nibble has two meanings: A0 and B0 store it as a real 0, but F0 leaves the speed as it
// was. F0 still takes note_period as its target.
TEST_F(EffectsTest, VolumeColumnVibratoAndPortaMemories) {
  ch.vibrato_speed = 9;
  ch.vibrato_depth = 9;
  xm::volume_column_row(ch, 0xA0);
  EXPECT_EQ(ch.vibrato_speed, 0) << "A0 sets speed 0";
  xm::volume_column_row(ch, 0xB0);
  EXPECT_EQ(ch.vibrato_depth, 0) << "B0 sets depth 0";
  EXPECT_EQ(ch.pitch_delta, 0) << "no vibrato on the first tick";

  ch.note_period = 4000;
  ch.porta_speed = 5;
  xm::volume_column_row(ch, 0xF0);
  EXPECT_EQ(ch.porta_speed, 5) << "F0 keeps the speed";
  EXPECT_EQ(ch.porta_target, 4000);
  xm::volume_column_row(ch, 0xF3);
  EXPECT_EQ(ch.porta_speed, 48) << "F3 is 16 x 3";
}

TEST_F(EffectsTest, VolumeColumnSlideActsOnEveryTickOfTheRow) {
  // 0x65 at speed 6: 5 on every tick, the first included.
  ch.volume = 64;
  // The first tick has its own function, and tick() covers the later ones. Together they make six
  // slides: 64 - 6 x 5 = 34.
  xm::volume_column_row(ch, 0x65);
  cell.volume_byte = 0x65;
  for (int32_t t = 1; t < 6; ++t) tick(t, 0, 0x00);
  EXPECT_EQ(ch.volume, 34);
  EXPECT_EQ(ch.update_flags, xm::UPD_VOLUME);
}

// Panning is not clamped by the slides, but it stops at the 32-bit limits instead of overflowing.
TEST_F(EffectsTest, VolumeColumnPanningSlidesStopAtTheLimits) {
  // Both slides move by 15 from a start 3 short of the limit, so plain addition would overflow by
  // 12.
  static const struct {
    const char* name;
    uint8_t v;
    int32_t from, to;
  } cases[] = {
      {"0xEF right at the top", 0xEF, INT32_MAX - 3, INT32_MAX},
      {"0xDF left at the bottom", 0xDF, INT32_MIN + 3, INT32_MIN},
  };
  for (const auto& c : cases) {
    ch = Channel{};
    ch.panning = c.from;
    xm::volume_column_row(ch, c.v);
    EXPECT_EQ(ch.panning, c.to) << c.name << " (first tick)";
    // Put back so that the later-tick handler has to cross the limit itself instead of starting on
    // it.
    ch.panning = c.from;
    cell.volume_byte = c.v;
    tick(1, 0, 0x00);
    EXPECT_EQ(ch.panning, c.to) << c.name << " (later tick)";
  }
}

// The step is 4 x porta_speed, 1000 - 20 = 980, well short of the target of 900. The zero nibble
// of F0 does not stop the slide.
TEST_F(EffectsTest, VolumeColumnPortaSharesTheEffectsSpeed) {
  ch.period = 1000;
  ch.porta_target = 900;
  ch.porta_speed = 5;
  cell.volume_byte = 0xF0;
  tick(1, 0, 0x00);
  EXPECT_EQ(ch.period, 980);
}

}  // namespace
}  // namespace xm_test
