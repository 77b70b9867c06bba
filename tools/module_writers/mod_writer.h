// MOD module writer: builds MOD files in memory from plain structs, for tests
// and the fuzzer's seed corpus.
//
//   modw::Song song;                       // "M.K.", 4 channels, 31 sample slots
//   song.orders = {0};
//   modw::Pattern& p = song.patterns.emplace_back(modw::Pattern(4));
//   p.at(0, 0) = {.period = modw::note_period(48), .sample = 1};
//   song.samples.push_back(modw::make_sample({0, 64, 127, 64, 0, -64}));
//   std::vector<uint8_t> file = modw::write(song);
//
// Every field is written as given; lengths and loops are in words as in the
// file, derived from the data unless an override says otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace modw {

constexpr int ROWS = 64;

struct Cell {
  uint16_t period = 0;  // 12 bits; 0 = no note
  uint8_t sample = 0;   // 0 none, 1..31
  uint8_t effect = 0;   // 0..15
  uint8_t param = 0;
};

struct Pattern {
  Pattern() = default;
  explicit Pattern(int channels) : channels(channels), cells(ROWS * channels) {}
  Cell& at(int row, int channel) { return cells[row * channels + channel]; }

  int channels = 0;
  std::vector<Cell> cells;  // 64 rows of `channels` cells
};

struct Sample {
  std::vector<int8_t> data;  // signed 8-bit values
  uint8_t finetune = 0;      // the byte as written: low nibble signed -8..7
  uint8_t volume = 64;
  uint16_t loop_start = 0;   // words
  uint16_t loop_length = 1;  // words; 1 = no loop
  std::string name;
  std::optional<uint16_t> length_words;  // written instead of the data's length
};

struct Song {
  std::string title;
  // Written at byte 1080 (31 slots); "FLT8" stores each pattern as two
  // 4-channel halves and doubles the order entries, as Startrekker did.
  std::string signature = "M.K.";
  int sample_slots = 31;  // 31, or 15 for the old modules without a signature
  std::vector<Sample> samples;  // the first sample_slots are written, the rest empty
  std::vector<uint8_t> orders;  // up to 128 written, zero-padded
  std::optional<uint8_t> song_length;  // written instead of orders.size()
  uint8_t restart = 127;
  std::vector<Pattern> patterns;
};

// A sample of these values with the loop given (in words; length 1 = none).
Sample make_sample(std::vector<int8_t> data, uint16_t loop_start = 0, uint16_t loop_length = 1);

// ProTracker's period of note n (0..95, 48 = C-4 = 428) with fine-tune 0;
// 0 for notes outside its table's five octaves (24..83).
uint16_t note_period(int n);

// The whole module file.
std::vector<uint8_t> write(const Song& song);

}  // namespace modw
