// Test fixture: a channel, voices, instrument and sample for calling effect handlers directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "player/model/model.h"
#include "player/model/channel.h"
#include "player/sequencer/effects.h"
#include "player/model/voice.h"

namespace xm_test {

class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xm::module_clear(m);
    m.global_volume = 64;
    m.speed = 6;
    m.song_length = 10;
    m.flags = xm::FLAG_LINEAR_TABLE;
    m.next_order = -1;
    m.next_row = -1;
    sample.length = 1000;
    sample.loop_length = 1000;  // no loop: the region is the whole sample
    sample.volume = 48;
    sample.panning = 128;
    sample.data = sample_data;
    ch.voice = &voices[0];
    ctx.instrument = &instrument;
    ctx.sample = &sample;
  }

  // The first tick of a row with this effect (row_effects dispatch, E included).
  void row(uint8_t effect, uint8_t param) {
    cell = xm::Cell{0, 0, cell.volume_byte, effect, param};
    const xm::RowEffect handler = xm::effect_tables(m).row[effect];
    if (handler) handler(ch, cell, param, m, ctx);
  }

  // A later tick, with the per-tick values cleared as process_tick does.
  void tick(int32_t t, uint8_t effect, uint8_t param) {
    m.tick = t;
    ch.update_flags = 0;
    ch.pitch_delta = 0;
    ch.volume_delta = 0;
    cell = xm::Cell{0, 0, cell.volume_byte, effect, param};
    xm::volume_column_tick(m, ch, cell.volume_byte);
    const xm::TickEffect later = xm::effect_tables(m).tick[effect];
    if (later) later(ch, cell, param >> 4, param & 15, m, ctx);
  }

  xm::Module m;
  xm::Channel ch{};
  xm::Voice voices[2]{};
  xm::Sample sample{};
  int16_t sample_data[1003]{};
  xm::Instrument instrument{};
  xm::RowContext ctx{};
  xm::Cell cell{};
};

}  // namespace xm_test
