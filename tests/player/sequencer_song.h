// Songs built directly as module records, for the sequencer and render tests
// that must not depend on the loader.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "player/model/model.h"
#include "player/model/channel.h"
#include "player/model/voice.h"

namespace xm_test {

// Owns every record the module points at; it must outlive playback.
struct DirectSong {
  struct SampleBlock {
    xm::Sample header{};
    std::vector<int16_t> data;
  };

  uint32_t channels = 1;
  int32_t speed = 6;
  uint32_t bpm = 125;
  uint16_t restart_position = 0;
  bool linear = true;
  std::vector<uint8_t> orders{0};
  std::deque<std::vector<xm::Cell>> cells;  // per pattern; stable addresses
  std::vector<xm::Pattern> patterns;
  std::vector<xm::Instrument> instruments;
  std::deque<SampleBlock> samples;
  std::unique_ptr<std::byte[]> voice_channel_block;

  explicit DirectSong(uint32_t channel_count = 1) : channels(channel_count) {}

  // A pattern of empty cells; returns its number.
  int add_pattern(uint16_t rows) {
    cells.emplace_back(size_t{rows} * channels, xm::Cell{});
    patterns.push_back({rows, 1, nullptr});
    return static_cast<int>(patterns.size() - 1);
  }
  // A pattern stored without cells that lasts `rows` rows.
  int add_pattern_without_cells(uint16_t rows) {
    cells.emplace_back();
    patterns.push_back({rows, 0, nullptr});
    return static_cast<int>(patterns.size() - 1);
  }
  xm::Cell& cell(int pattern, int row, int channel) {
    return cells[pattern][size_t(row) * channels + channel];
  }

  // An instrument whose one sample (these values, looped as given) every
  // note maps to; returns its 1-based number.
  int add_instrument(std::vector<int16_t> values, uint8_t loop_type = xm::LOOP_NONE,
                     uint32_t loop_start = 0, uint32_t loop_length = 0) {
    SampleBlock& s = samples.emplace_back();
    uint32_t length = static_cast<uint32_t>(values.size());
    s.header.length = length;
    s.header.loop_type = loop_type;
    s.header.loop_start = loop_type == xm::LOOP_NONE ? 0 : loop_start;
    s.header.loop_length = loop_type == xm::LOOP_NONE ? length : loop_length;
    s.header.volume = 64;
    s.header.panning = 128;
    s.data = std::move(values);
    s.data.resize(length + 3, 0);
    uint32_t end = s.header.loop_start + s.header.loop_length;
    if (loop_type == xm::LOOP_FORWARD) s.data[end] = s.data[s.header.loop_start];
    if (loop_type == xm::LOOP_PINGPONG) s.data[end] = s.data[end - 1];
    s.header.data = s.data.data();
    xm::Instrument& in = instruments.emplace_back();
    in.samples[0] = &s.header;
    return static_cast<int>(instruments.size());
  }
  xm::Sample& sample_of(int instrument) { return *instruments[instrument - 1].samples[0]; }

  // Fills m as the loader would leave it.
  void load(xm::Module& m) {
    xm::module_clear(m);
    for (size_t i = 0; i < patterns.size(); ++i) {
      patterns[i].cells = cells[i].empty() ? nullptr : cells[i].data();
    }
    size_t voice_bytes = sizeof(xm::Voice) * 2 * channels;
    size_t block_bytes = voice_bytes + sizeof(xm::Channel) * channels;
    voice_channel_block.reset(new std::byte[block_bytes]());  // aligned for any record
    m.voices = reinterpret_cast<xm::Voice*>(voice_channel_block.get());
    m.voice_count = 2 * channels;
    m.channels = reinterpret_cast<xm::Channel*>(voice_channel_block.get() + voice_bytes);
    for (uint32_t c = 0; c < channels; ++c) {
      m.voices[2 * c].step_int = 1;
      m.channels[c].voice = &m.voices[2 * c];
    }
    m.channel_count = channels;
    m.patterns = patterns.data();
    m.pattern_count = static_cast<uint16_t>(patterns.size());
    m.instruments = instruments.data();
    m.instrument_count = static_cast<uint16_t>(instruments.size());
    m.song_length = static_cast<uint16_t>(orders.size());
    m.restart_position = restart_position;
    std::memcpy(m.order_table, orders.data(), orders.size());
    m.flags = linear ? xm::FLAG_LINEAR_TABLE : 0;
    m.default_tempo = static_cast<uint16_t>(speed);
    m.default_bpm = static_cast<uint16_t>(bpm);
    m.speed = speed;
    m.global_volume = 64;
    xm::set_bpm(m, bpm);
  }
};

}  // namespace xm_test
