// The first tick of a row on a channel: which note and instrument it takes,
// the instrument reset, tone portamento, key-off, the tremolo carry-over,
// and songs without instruments.
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "player/sequencer/sequencer.h"
#include "tests/player/sequencer_song.h"
#include "player/voice/pitch.h"

namespace {

using xm::Cell;
using xm::Channel;
using xm::Module;
using xm_test::DirectSong;

constexpr int32_t I32_MAX = std::numeric_limits<int32_t>::max();
constexpr int32_t I32_MIN = std::numeric_limits<int32_t>::min();

// Instrument 1: volume 50, panning 200, relative note +12. Instrument 2:
// volume 30, panning 10, fade-out 1000. Instruments 3..130 exist so that a
// cell can name 130.
DirectSong make_song(int speed) {
  DirectSong song(1);
  song.speed = speed;
  song.add_pattern(2);
  int first = song.add_instrument({1000, -1000, 1000, -1000});
  song.sample_of(first).volume = 50;
  song.sample_of(first).panning = 200;
  song.sample_of(first).relative_note = 12;
  for (int i = 2; i <= 130; ++i) {
    int n = song.add_instrument({500, -500});
    song.sample_of(n).volume = 30;
    song.sample_of(n).panning = 10;
    song.instruments[n - 1].fadeout = 1000;
  }
  song.cell(0, 0, 0) = {49, 1, 0, 0, 0};  // row 0: C-4 on instrument 1
  return song;
}

int32_t linear_period(int n) { return 7680 - 64 * n; }

TEST(SequencerRow, NoteAndInstrumentOfACell) {
  static const struct {
    const char* name;
    Cell cell;  // on row 1, after C-4 on instrument 1 and volume 20, panning 60
    int instrument_index, note_index;
    int32_t period, note_period, volume, panning;
    bool trigger;
    uint8_t released;
    int32_t fade_volume, vol_env_volume;
  } cases[] = {
      {"note and instrument", {61, 2, 0, 0, 0}, 1, 60, linear_period(60), linear_period(60), 30, 10, true, 0, 65536, 64},
      {"note alone keeps volume and panning", {61, 0, 0, 0, 0}, 0, 60, linear_period(72), linear_period(72), 20, 60, true, 0, 65536, 64},
      {"instrument alone resets without a start", {0, 2, 0, 0, 0}, 1, 48, linear_period(60), linear_period(60), 30, 10, false, 0, 65536, 64},
      {"tone portamento takes neither note nor instrument", {61, 2, 0xF3, 0, 0}, 0, 48, linear_period(60), linear_period(72), 50, 200, false, 0, 65536, 64},
      {"tone portamento effect 3", {61, 2, 0, 3, 0}, 0, 48, linear_period(60), linear_period(72), 50, 200, false, 0, 65536, 64},
      {"instrument above 128 keeps the instrument, still resets", {0, 130, 0, 0, 0}, 0, 48, linear_period(60), linear_period(60), 50, 200, false, 0, 65536, 64},
      {"key-off with instrument: reset, then released", {97, 2, 0, 0, 0}, 1, 48, linear_period(60), linear_period(60), 30, 10, false, 1, 65536 - 1000, 0},
      {"key-off effect K", {0, 0, 0, 20, 0}, 0, 48, linear_period(60), linear_period(60), 20, 60, false, 1, 65536, 0},
      {"note 255 is a key-off", {255, 0, 0, 0, 0}, 0, 48, linear_period(60), linear_period(60), 20, 60, false, 1, 65536, 0},
  };
  for (const auto& c : cases) {
    DirectSong song = make_song(1);
    song.cell(0, 1, 0) = c.cell;
    Module m;
    song.load(m);
    Channel& ch = m.channels[0];
    xm::sequencer_tick(m, false);
    ch.volume = 20;
    ch.panning = 60;
    xm::sequencer_tick(m, false);
    EXPECT_EQ(ch.instrument_index, c.instrument_index) << c.name;
    EXPECT_EQ(ch.note_index, c.note_index) << c.name;
    EXPECT_EQ(ch.period, c.period) << c.name;
    EXPECT_EQ(ch.note_period, c.note_period) << c.name;
    EXPECT_EQ(ch.volume, c.volume) << c.name;
    EXPECT_EQ(ch.panning, c.panning) << c.name;
    EXPECT_EQ((ch.update_flags & xm::UPD_TRIGGER) != 0, c.trigger) << c.name;
    EXPECT_EQ(ch.released, c.released) << c.name;
    EXPECT_EQ(ch.fade_volume, c.fade_volume) << c.name;
    EXPECT_EQ(ch.vol_env_volume, c.vol_env_volume) << c.name;
  }
}

// Once keyed off, the fade-out runs on every later tick too.
TEST(SequencerRow, KeyOffFadesOnEveryTick) {
  DirectSong song = make_song(4);
  song.cell(0, 0, 0) = {97, 2, 0, 0, 0};
  Module m;
  song.load(m);
  for (int tick = 1; tick <= 4; ++tick) {
    xm::sequencer_tick(m, false);
    EXPECT_EQ(m.channels[0].fade_volume, 65536 - 1000 * tick) << "tick " << tick - 1;
  }
}

// The last tremolo offset stays in the volume when a row without tremolo
// follows; the sum saturates instead of overflowing.
TEST(SequencerRow, TremoloOffsetStaysWhenTheTremoloStops) {
  static const struct {
    const char* name;
    uint8_t effect;  // on the row
    int32_t volume, volume_delta, expected;
  } cases[] = {
      {"tremolo stops", 0, 40, -5, 35},
      {"tremolo goes on", 7, 40, -5, 40},
      {"saturates up", 0, I32_MAX - 2, 10, I32_MAX},
      {"saturates down", 0, I32_MIN + 2, -10, I32_MIN},
  };
  for (const auto& c : cases) {
    DirectSong song = make_song(1);
    song.cell(0, 0, 0) = {0, 0, 0, c.effect, 0};
    Module m;
    song.load(m);
    Channel& ch = m.channels[0];
    ch.last_effect = 7;
    ch.volume = c.volume;
    ch.volume_delta = c.volume_delta;
    xm::sequencer_tick(m, false);
    EXPECT_EQ(ch.volume, c.expected) << c.name;
    EXPECT_EQ(ch.volume_delta, 0) << c.name;
    EXPECT_EQ(ch.last_effect, c.effect) << c.name;
  }
}

// Without instruments a channel plays the empty sample of an all-zero
// instrument: notes, instrument bytes and key-offs read nothing else.
TEST(SequencerRow, SongWithoutInstruments) {
  DirectSong song(2);
  song.speed = 2;
  song.add_pattern(3);
  song.cell(0, 0, 0) = {49, 0, 0, 0, 0};
  song.cell(0, 1, 0) = {50, 1, 0, 0, 0};
  song.cell(0, 2, 1) = {97, 3, 0, 0, 0};
  Module m;
  song.load(m);
  for (int i = 0; i < 12; ++i) xm::sequencer_tick(m, false);
  const Channel& ch = m.channels[0];
  EXPECT_EQ(&xm::channel_sample(m, ch, xm::channel_instrument(m, ch)), &m.empty_sample);
  EXPECT_EQ(ch.period, linear_period(49));
  EXPECT_EQ(ch.volume, 0) << "reset from the empty sample";
  EXPECT_EQ(ch.fade_volume, 65536) << "fade-out 0";
  EXPECT_EQ(m.channels[1].released, 1);
}

}  // namespace
