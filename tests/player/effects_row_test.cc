// Tests of the first-tick effect handlers, called directly.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/player/effects_fixture.h"

namespace xm_test {
namespace {

using xm::Channel;

// Each case seeds one field with 7 and names it by member pointer, so an unchanged 7 means the
// memory was kept. The rule varies by effect: 4xy and 7xy keep each zero nibble separately, while
// Rxy and Txy keep their memory only when the whole parameter is zero, so R60 does set the
// interval to 0.
TEST_F(EffectsTest, ParameterMemoriesKeepTheLastNonzeroValue) {
  static const struct {
    const char* name;
    uint8_t effect, param;
    uint8_t Channel::*field;
    uint8_t before, after;
  } cases[] = {
      {"1xx stores", 1, 0x20, &Channel::porta_memory, 7, 0x20},
      {"100 repeats", 1, 0x00, &Channel::porta_memory, 7, 7},
      {"2xx shares 1xx's memory", 2, 0x31, &Channel::porta_memory, 7, 0x31},
      {"3xx stores", 3, 0x11, &Channel::porta_speed, 7, 0x11},
      {"300 repeats", 3, 0x00, &Channel::porta_speed, 7, 7},
      {"5xy keeps porta speed", 5, 0x34, &Channel::porta_speed, 7, 7},
      {"4x0 keeps the depth", 4, 0x50, &Channel::vibrato_depth, 7, 7},
      {"4x0 sets the speed", 4, 0x50, &Channel::vibrato_speed, 7, 5},
      {"40y keeps the speed", 4, 0x03, &Channel::vibrato_speed, 7, 7},
      {"40y sets the depth", 4, 0x03, &Channel::vibrato_depth, 7, 3},
      {"5xy stores the slide", 5, 0x34, &Channel::volslide_memory, 7, 0x34},
      {"6xy shares it", 6, 0x02, &Channel::volslide_memory, 7, 0x02},
      {"Axy shares it", 10, 0x40, &Channel::volslide_memory, 7, 0x40},
      {"A00 repeats", 10, 0x00, &Channel::volslide_memory, 7, 7},
      {"7x0 keeps the depth", 7, 0x90, &Channel::tremolo_depth, 7, 7},
      {"70y sets the depth", 7, 0x0A, &Channel::tremolo_depth, 7, 10},
      {"Pxy stores", 25, 0x0F, &Channel::panslide_memory, 7, 0x0F},
      {"P00 repeats", 25, 0x00, &Channel::panslide_memory, 7, 7},
      {"Rxy takes both nibbles", 27, 0x60, &Channel::retrig_interval, 7, 0},
      {"R00 keeps the interval", 27, 0x00, &Channel::retrig_interval, 7, 7},
      {"Txy takes both nibbles", 29, 0x30, &Channel::tremor_off, 7, 0},
      {"T00 keeps the off-time", 29, 0x00, &Channel::tremor_off, 7, 7},
      {"E1y stores", 14, 0x13, &Channel::fine_up_memory, 7, 3},
      {"E10 repeats", 14, 0x10, &Channel::fine_up_memory, 7, 7},
      {"E2y stores", 14, 0x25, &Channel::fine_down_memory, 7, 5},
      {"X1y stores", 33, 0x14, &Channel::xfine_up_memory, 7, 4},
      {"X20 repeats", 33, 0x20, &Channel::xfine_down_memory, 7, 7},
  };
  for (const auto& c : cases) {
    ch = Channel{};
    // Clearing the channel also drops the voice pointer that SetUp gave it.
    ch.voice = &voices[0];
    ch.*c.field = c.before;
    row(c.effect, c.param);
    EXPECT_EQ(ch.*c.field, c.after) << c.name;
  }
}

// This memory lives in the module, so all channels share it. A nonzero parameter replaces the
// whole byte: 0x0F leaves nothing of the 2 in 0x21.
TEST_F(EffectsTest, GlobalVolumeSlideMemoryIsTheSongs) {
  m.global_volslide_memory = 0x21;
  row(17, 0x00);
  EXPECT_EQ(m.global_volslide_memory, 0x21);
  row(17, 0x0F);
  EXPECT_EQ(m.global_volslide_memory, 0x0F);
}

// A smaller period is a higher pitch, so the upward slides subtract: E13 takes 4 x 3 = 12 from
// 1000, and the finer X13 takes 3.
TEST_F(EffectsTest, OncePerRowPeriodAndVolumeChanges) {
  static const struct {
    const char* name;
    uint8_t effect, param;
    int32_t period, volume;  // after, from period 1000 and volume 32
  } cases[] = {
      {"E13: 4 x y up", 14, 0x13, 988, 32},
      {"E23: 4 x y down", 14, 0x23, 1012, 32},
      {"X13: y up", 33, 0x13, 997, 32},
      {"X23: y down", 33, 0x23, 1003, 32},
      {"X33: nothing", 33, 0x33, 1000, 32},
      {"EA3: volume up", 14, 0xA3, 1000, 35},
      {"EB3: volume down", 14, 0xB3, 1000, 29},
      {"C50: stored above 64", 12, 0x50, 1000, 80},
  };
  for (const auto& c : cases) {
    // A fresh channel has empty slide memories, so no case can lean on the one before it.
    ch = Channel{};
    ch.period = 1000;
    ch.volume = 32;
    row(c.effect, c.param);
    EXPECT_EQ(ch.period, c.period) << c.name;
    EXPECT_EQ(ch.volume, c.volume) << c.name;
  }
}

// The memory holds the amount with its direction, and a zero nibble repeats both. EA3 stores +3,
// so EB0 adds 3 again, 35 to 38, although EBy on its own slides down.
TEST_F(EffectsTest, FineVolumeSlidesShareOneSignedMemory) {
  static const struct {
    const char* name;
    uint8_t first, second;
    int32_t after_first, after_second;
  } cases[] = {
      {"EA3 then EB0 rises twice", 0xA3, 0xB0, 35, 38},
      {"EB2 then EA0 falls twice", 0xB2, 0xA0, 30, 28},
      {"EA3 then EB1 turns", 0xA3, 0xB1, 35, 34},
  };
  for (const auto& c : cases) {
    ch = Channel{};
    ch.volume = 32;
    row(14, c.first);
    EXPECT_EQ(ch.volume, c.after_first) << c.name;
    row(14, c.second);
    EXPECT_EQ(ch.volume, c.after_second) << c.name;
  }
}

// 4 x 15 = 60 is taken from 10 without a floor.
TEST_F(EffectsTest, FinePortamentosDoNotStopAtZero) {
  ch.period = 10;
  row(14, 0x1F);
  EXPECT_EQ(ch.period, -50);
}

// E8y puts its nibble in the high half of the panning, so 0xF gives 0xF0 = 240 and not 255. E4y
// writes the low nibble of the wave control and E7y the high one, and neither may disturb the
// other: 6 and 5 make 0x56, and E40 then clears just the 6.
TEST_F(EffectsTest, PanningAndWaveControl) {
  row(8, 0xFF);
  EXPECT_EQ(ch.panning, 255);
  EXPECT_TRUE(ch.update_flags & xm::UPD_PANNING);
  ch.update_flags = 0;
  row(14, 0x8F);
  EXPECT_EQ(ch.panning, 240);
  EXPECT_TRUE(ch.update_flags & xm::UPD_PANNING);
  ch.update_flags = 0;
  row(25, 0x00);  // P00 leaves everything
  EXPECT_EQ(ch.update_flags, 0);

  ch.wave_control = 0x00;
  row(14, 0x46);
  row(14, 0x75);
  EXPECT_EQ(ch.wave_control, 0x56);
  row(14, 0x40);
  EXPECT_EQ(ch.wave_control, 0x50);
}

// The fixture starts at 64, and G80 stores 128 as it is.
TEST_F(EffectsTest, GlobalVolumeIsNotClamped) {
  row(16, 0x80);
  EXPECT_EQ(m.global_volume, 128);
}

// Vibrato takes its value at position 0 and then moves on by the speed, 4. Tremolo leaves both its
// position and the volume delta at zero on this tick.
TEST_F(EffectsTest, VibratoActsOnTheFirstTickTremoloDoesNot) {
  ch.wave_control = 2;  // square
  row(4, 0x48);
  EXPECT_EQ(ch.pitch_delta, 15);
  EXPECT_EQ(ch.vibrato_pos, 4);
  row(7, 0x48);
  EXPECT_EQ(ch.volume_delta, 0);
  EXPECT_EQ(ch.tremolo_pos, 0);
}

// The row's note becomes the slide target and loses its trigger, so the old sound plays on. The
// period is still 4600 afterwards because sliding begins on a later tick. Pitch and volume flags
// must survive.
TEST_F(EffectsTest, TonePortamentoTakesTargetAndCancelsTheNote) {
  for (uint8_t effect : {uint8_t{3}, uint8_t{5}}) {
    ch.note_period = 4000;
    ch.period = 4600;
    ch.update_flags = xm::UPD_PITCH | xm::UPD_VOLUME | xm::UPD_TRIGGER;
    row(effect, 0x00);
    EXPECT_EQ(ch.porta_target, 4000) << int{effect};
    EXPECT_EQ(ch.period, 4600) << int{effect};
    EXPECT_EQ(ch.update_flags, xm::UPD_PITCH | xm::UPD_VOLUME) << int{effect};
  }
}

// On 1 sounds at counts 0 and 1, off 0 mutes at count 2 alone, and the count then starts again at
// 0.
TEST_F(EffectsTest, TremorActsOnTheFirstTick) {
  ch.volume = 40;
  ch.tremor_count = 2;
  row(29, 0x10);  // on 1, off 0: count 2 is off-time
  EXPECT_EQ(ch.volume_delta, -40);
  EXPECT_EQ(ch.tremor_count, 0);
}

// Effects of several channels on one row, in channel order, sharing the
// row's jump mark.
TEST_F(EffectsTest, JumpBreakAndLoopCombineByChannelOrder) {
  // Effect 0 marks an unused step and is skipped.
  struct Step {
    uint8_t effect, param;
  };
  // The break parameter is read as two decimal digits even when a nibble exceeds 9: 0xA0 is 10 x
  // 10 + 0 = 100 and 0xFF is 15 x 10 + 15 = 165. Song length is 10 from SetUp, so a break on order
  // 9 and a jump to order 10 both give order 0.
  static const struct {
    const char* name;
    int32_t order, row_now;
    Step steps[3];
    int32_t next_order, next_row;
  } cases[] = {
      {"B05 then D10", 2, 7, {{11, 0x05}, {13, 0x10}, {0, 0}}, 5, 10},
      {"D10 then B05", 2, 7, {{13, 0x10}, {11, 0x05}, {0, 0}}, 5, 0},
      {"D32 goes to the next order", 2, 7, {{13, 0x32}, {0, 0}, {0, 0}}, 3, 32},
      {"DA0 is row 100", 2, 7, {{13, 0xA0}, {0, 0}, {0, 0}}, 3, 100},
      {"DFF is row 165", 2, 7, {{13, 0xFF}, {0, 0}, {0, 0}}, 3, 165},
      {"D on the last order wraps to 0", 9, 7, {{13, 0x01}, {0, 0}, {0, 0}}, 0, 1},
      {"B at the song length is order 0", 2, 7, {{11, 10}, {0, 0}, {0, 0}}, 0, 0},
      {"B below the song length", 2, 7, {{11, 9}, {0, 0}, {0, 0}}, 9, 0},
      {"E61 after B keeps B's order", 2, 7, {{11, 0x04}, {14, 0x61}, {0, 0}}, 4, 3},
      {"B after E61 wins", 2, 7, {{14, 0x61}, {11, 0x04}, {0, 0}}, 4, 0},
      {"B, D, then B again", 2, 7, {{11, 0x04}, {13, 0x22}, {11, 0x06}}, 6, 0},
  };
  // -1 means that no jump is pending. It and the jump mark are reset here, between cases, and not
  // between steps, because a later step depends on them: D10 after B05 keeps order 5, while a jump
  // after a break sets the row back to 0.
  for (const auto& c : cases) {
    m.current_order = c.order;
    m.current_row = c.row_now;
    m.next_order = -1;
    m.next_row = -1;
    ctx.jump_seen = false;
    ch = Channel{};
    // The row that E61 returns to in the cases below.
    ch.loop_row = 3;
    for (const Step& s : c.steps) {
      if (s.effect != 0) row(s.effect, s.param);
    }
    EXPECT_EQ(m.next_order, c.next_order) << c.name;
    EXPECT_EQ(m.next_row, c.next_row) << c.name;
  }
}

// E62 sends the song back twice and lets it through the third time. That uses up the count, so
// meeting the same cell again begins a new loop.
TEST_F(EffectsTest, PatternLoopE60OnRow8E62OnRow12PlaysThreeTimes) {
  // Rows 8 to 12 play three times, then row 13 follows.
  m.current_row = 8;
  row(14, 0x60);
  EXPECT_EQ(ch.loop_row, 8);
  const int32_t next_rows[] = {8, 8, -1, 8};  // the fourth pass starts a new loop
  for (int pass = 0; pass < 4; ++pass) {
    m.current_row = 12;
    // Without this reset the 8 from an earlier pass would still be there on the third, where the
    // handler asks for no jump.
    m.next_row = -1;
    row(14, 0x62);
    EXPECT_EQ(m.next_row, next_rows[pass]) << "pass " << pass;
    // A loop stays inside its pattern, so it must not name an order.
    EXPECT_EQ(m.next_order, -1) << "pass " << pass;
  }
}

// Parameters below 0x20 set the speed and the rest set the tempo. Frames per tick are 120000 / BPM
// rounded down: 32 gives 3750, 255 gives 470, and the starting 960 belongs to 125.
TEST_F(EffectsTest, SpeedTempoAndPatternDelay) {
  static const struct {
    const char* name;
    uint8_t param;
    int32_t speed;
    uint32_t frames_per_tick;
  } cases[] = {
      {"F1F speed 31", 0x1F, 31, 960},
      {"F00 speed 0", 0x00, 0, 960},
      {"F20 32 BPM", 0x20, 6, 3750},
      {"FFF 255 BPM", 0xFF, 6, 470},
  };
  for (const auto& c : cases) {
    m.speed = 6;
    m.frames_per_tick = 960;
    row(15, c.param);
    EXPECT_EQ(m.speed, c.speed) << c.name;
    EXPECT_EQ(m.frames_per_tick, c.frames_per_tick) << c.name;
  }

  // EE2 at speed 6 counts 12 extra ticks; a later F03 does not change them.
  m.speed = 6;
  row(14, 0xE2);
  row(15, 0x03);
  EXPECT_EQ(m.pattern_delay, 12);
  EXPECT_EQ(m.speed, 3);
  // The delay still holds 12 here, so the zero shows that EE5 stored 5 x 0 over it.
  m.speed = 0;
  row(14, 0xE5);
  EXPECT_EQ(m.pattern_delay, 0) << "EEy at speed 0";
}

// The offset is the parameter times 256 and is measured against the loop end, 100 + 200 = 300, not
// the sample length. 0x01 gives 256 and starts; 0x02 gives 512, which the sample has but the
// region does not, so the trigger is removed.
TEST_F(EffectsTest, SampleOffsetInsideOrBeyondTheLoopRegion) {
  sample.length = 1000;
  sample.loop_start = 100;
  sample.loop_length = 200;  // the region ends at 300
  sample.loop_type = xm::LOOP_FORWARD;
  static const struct {
    const char* name;
    uint8_t param;
    uint32_t memory_before;
    uint32_t start_offset;
    bool starts;
  } cases[] = {
      {"inside", 0x01, 0, 256, true},
      {"beyond the loop end, inside the sample", 0x02, 0, 0, false},
      {"900 repeats the last offset", 0x00, 256, 256, true},
      {"900 repeats an offset beyond", 0x00, 768, 0, false},
  };
  for (const auto& c : cases) {
    ch.offset_memory = c.memory_before;
    ch.update_flags = xm::UPD_PITCH | xm::UPD_VOLUME | xm::UPD_TRIGGER;
    // Marker values: 77 must be overwritten in every case, while 55 and the sample pointer must
    // come through untouched.
    voices[0].start_offset = 77;
    voices[0].position = 55;
    voices[0].sample = &sample;
    row(9, c.param);
    EXPECT_EQ(voices[0].start_offset, c.start_offset) << c.name;
    EXPECT_EQ((ch.update_flags & xm::UPD_TRIGGER) != 0, c.starts) << c.name;
    // The sound already on the voice carries on as it was.
    EXPECT_EQ(voices[0].position, 55u) << c.name;
    EXPECT_EQ(voices[0].sample, &sample) << c.name;
  }
}

// With no trigger set, 3 x 256 = 768 is left in the voice for a later note, and no flag is added
// or removed.
TEST_F(EffectsTest, SampleOffsetOnRowWithoutNoteStaysPending) {
  ch.update_flags = xm::UPD_PITCH | xm::UPD_VOLUME;
  row(9, 0x03);
  EXPECT_EQ(voices[0].start_offset, 768u);
  EXPECT_EQ(ch.update_flags, xm::UPD_PITCH | xm::UPD_VOLUME);
}

// The row context holds the values to go back to, here 4608, 20 and 99, and clearing all flags
// keeps the voice unaware of the row. The new note's period stays in note_period.
TEST_F(EffectsTest, NoteDelayRestoresTheRowAndSendsNothing) {
  ctx.row_period = 4608;
  ctx.row_volume = 20;
  ctx.row_panning = 99;
  ch.period = 3000;
  ch.volume = 64;
  ch.panning = 128;
  ch.note_period = 3000;
  ch.update_flags = xm::UPD_PITCH | xm::UPD_VOLUME | xm::UPD_PANNING | xm::UPD_TRIGGER;
  row(14, 0xD2);
  EXPECT_EQ(ch.period, 4608);
  EXPECT_EQ(ch.volume, 20);
  EXPECT_EQ(ch.panning, 99);
  EXPECT_EQ(ch.update_flags, 0);
  EXPECT_EQ(ch.note_period, 3000);
}

// The nibble is stored as 0 to 15 and goes into the sample itself, so it holds for later notes on
// that sample and not just for this channel.
TEST_F(EffectsTest, SetFinetuneWritesTheSelectedSample) {
  sample.finetune = -20;
  row(14, 0x5F);
  EXPECT_EQ(sample.finetune, 15);
  row(14, 0x50);
  EXPECT_EQ(sample.finetune, 0);
}

}  // namespace
}  // namespace xm_test
