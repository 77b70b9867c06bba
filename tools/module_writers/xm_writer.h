// XM module writer: builds module files in memory from plain structs.
//
// Used by tests, the fuzzer's seed corpus and the tool that writes the demo's
// music. Every field is written exactly as given, so odd and hostile files are
// as easy to build as well-formed ones; the defaults give a well-formed file.
//
//   xmw::Song song;                        // 4 channels, tempo 6, BPM 125
//   song.orders = {0};
//   xmw::Pattern& p = song.patterns.emplace_back(xmw::Pattern(64, 4));
//   p.at(0, 0) = {.note = 49, .instrument = 1};
//   xmw::Instrument& ins = song.instruments.emplace_back();
//   ins.samples.push_back(xmw::Sample::pcm8({0, 64, 127, 64, 0, -64}));
//   std::vector<uint8_t> file = xmw::write(song);
//
// Sizes and counts written into the file are derived from the content unless
// an override (a std::optional field) says otherwise. Units: sample values are
// frames; loop fields are frames and become bytes for 16-bit data; header
// sizes are bytes, as in the file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xmw {

struct Cell {
  uint8_t note = 0;        // 1..96, 97 key off
  uint8_t instrument = 0;  // 1-based
  uint8_t volume = 0;      // volume column byte
  uint8_t effect = 0;
  uint8_t param = 0;
};

enum class CellCoding {
  packed,    // a mask byte (bit 7 set) and the fields that are not 0
  unpacked,  // five bytes per cell; the note must be below 0x80
};

struct Pattern {
  Pattern() = default;
  // rows x channels empty cells.
  Pattern(uint16_t rows, int channels);

  Cell& at(int row, int channel) { return cells[row * channels + channel]; }

  uint16_t rows = 64;       // the row count written into the header
  int channels = 0;         // only for at(); the writer writes every cell
  std::vector<Cell> cells;  // row by row; empty: packed size 0, no data
  CellCoding coding = CellCoding::packed;
  // Written verbatim as the pattern data instead of the coded cells.
  std::optional<std::vector<uint8_t>> raw_data;
  // Written as the packed size instead of the data's real size.
  std::optional<uint16_t> packed_size;
  uint32_t header_length = 9;
  uint8_t packing_type = 0;
};

enum class SampleCoding {
  pcm8,    // signed 8-bit values, delta coded
  pcm16,   // signed 16-bit values, delta coded
  adpcm4,  // packing 0xAD: a 16-entry delta table and one 4-bit index per frame
};

struct Sample {
  static Sample pcm8(std::vector<int16_t> values);  // each value -128..127
  static Sample pcm16(std::vector<int16_t> values);
  static Sample adpcm4(std::array<int8_t, 16> table, std::vector<uint8_t> nibbles);

  // Frames this sample holds (values or nibbles).
  uint32_t frames() const;

  SampleCoding coding = SampleCoding::pcm8;
  std::vector<int16_t> values;    // pcm8, pcm16
  std::array<int8_t, 16> table{};  // adpcm4
  std::vector<uint8_t> nibbles;   // adpcm4: table indices 0..15, one per frame

  uint32_t loop_start = 0;   // frames
  uint32_t loop_length = 0;  // frames
  uint8_t loop_type = 0;     // 0 none, 1 forward, 2 ping-pong, 3 as is
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t panning = 128;
  int8_t relative_note = 0;
  std::string name;

  // Raw header fields written instead of the derived ones.
  std::optional<uint32_t> length_bytes;
  std::optional<uint32_t> loop_start_bytes;
  std::optional<uint32_t> loop_length_bytes;
  std::optional<uint8_t> type_byte;     // loop type bits 0-1, bit 4 16-bit
  std::optional<uint8_t> packing_byte;  // 0 plain, 0xAD 4-bit coded
  // Written verbatim as the data instead of the coded values.
  std::optional<std::vector<uint8_t>> raw_data;
};

struct EnvelopePoint {
  uint16_t x = 0;  // tick
  uint16_t y = 0;  // 0..64
};

struct Envelope {
  std::vector<EnvelopePoint> points;  // the first 12 are written
  std::optional<uint8_t> point_count;  // written instead of points.size()
  uint8_t sustain = 0;
  uint8_t loop_start = 0;
  uint8_t loop_end = 0;
  uint8_t type = 0;  // bit 0 on, bit 1 sustain, bit 2 loop
};

struct Instrument {
  std::string name;
  uint8_t type = 0;
  std::vector<Sample> samples;
  std::array<uint8_t, 96> note_map{};  // sample index per note 1..96
  Envelope volume;
  Envelope panning;
  uint8_t vibrato_type = 0;
  uint8_t vibrato_sweep = 0;
  uint8_t vibrato_depth = 0;
  uint8_t vibrato_rate = 0;
  uint16_t fadeout = 0;  // as in the file (the player doubles it)

  std::optional<uint16_t> sample_count;  // written instead of samples.size()
  // Bytes of the instrument header, also the number written (the 263-byte
  // image is cut or zero-padded to it). Default: 263 with samples, 29 without.
  std::optional<uint32_t> header_size;
  // Bytes of each sample header, also the number written (the 40-byte image
  // is cut or zero-padded to it).
  uint32_t sample_header_size = 40;
};

struct Song {
  std::string id_text = "Extended Module: ";  // 17 bytes
  std::string title;                          // 20 bytes, written as given
  uint8_t marker = 0x1A;
  std::string tracker = "xm_writer";          // 20 bytes
  uint16_t version = 0x0104;
  // Counted from offset 60; also the number of bytes written from there (the
  // 276-byte image is cut or zero-padded to it).
  uint32_t header_size = 276;
  std::vector<uint8_t> orders;           // up to 256 written, zero-padded
  std::optional<uint16_t> song_length;   // written instead of orders.size()
  uint16_t restart = 0;
  uint16_t channels = 4;
  std::optional<uint16_t> pattern_count;     // written instead of patterns.size()
  std::optional<uint16_t> instrument_count;  // written instead of instruments.size()
  uint16_t flags = 1;                        // bit 0 linear frequency table
  uint16_t tempo = 6;
  uint16_t bpm = 125;
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;
};

// The whole module file.
std::vector<uint8_t> write(const Song& song);

// Pieces, for files assembled by hand.
std::vector<uint8_t> write_pattern_data(const Pattern& pattern);
std::vector<uint8_t> write_sample_data(const Sample& sample);

}  // namespace xmw
