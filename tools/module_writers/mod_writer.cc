// MOD module writer: encodes the plain structs of mod_writer.h into file bytes.
#include "tools/module_writers/mod_writer.h"

#include <utility>

namespace modw {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes a module front to back in one pass: title, sample headers, order table, patterns, sample
// data. No offsets are stored, so each part must have the size the fields before it imply. 16-bit
// values go high byte first, and text is cut or zero-padded to its field.
void put16be(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
void put_text(Bytes& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}
// The sample number is split around the 12-bit period: sample 0x12, period 428 (0x1AC), effect 0xC
// and parameter 0x40 give 11 AC 2C 40.
void put_cell(Bytes& out, const Cell& c) {
  out.push_back(static_cast<uint8_t>((c.sample & 0xF0) | ((c.period >> 8) & 0x0F)));
  out.push_back(static_cast<uint8_t>(c.period));
  out.push_back(static_cast<uint8_t>((c.sample & 0x0F) << 4 | (c.effect & 0x0F)));
  out.push_back(c.param);
}

// ProTracker's periods, C-0 .. B-4 of its extended table (our notes 24..83).
constexpr uint16_t TABLE[5][12] = {
    {1712, 1616, 1525, 1440, 1357, 1281, 1209, 1141, 1077, 1017, 961, 907},
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453},
    {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226},
    {214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
    {107, 101, 95, 90, 85, 80, 76, 71, 67, 64, 60, 57},
};

}  // namespace

Sample make_sample(std::vector<int8_t> data, uint16_t loop_start, uint16_t loop_length) {
  Sample s;
  s.data = std::move(data);
  s.loop_start = loop_start;
  s.loop_length = loop_length;
  return s;
}

// Returns 0 outside the table; note 48 is row 2, column 0, period 428.
uint16_t note_period(int n) {
  if (n < 24 || n > 83) return 0;
  return TABLE[(n - 24) / 12][(n - 24) % 12];
}

std::vector<uint8_t> write(const Song& song) {
  Bytes out;
  put_text(out, song.title, 20);
  for (int k = 0; k < song.sample_slots; ++k) {
    Sample s;  // an empty slot: no data, no loop
    s.loop_length = 0;
    if (k < static_cast<int>(song.samples.size())) s = song.samples[k];
    put_text(out, s.name, 22);
    // Lengths count words of two bytes. An explicit length_words changes only this field; the data
    // is still written in full.
    put16be(out, s.length_words.value_or(static_cast<uint16_t>(s.data.size() / 2)));
    out.push_back(s.finetune);
    out.push_back(s.volume);
    put16be(out, s.loop_start);
    put16be(out, s.loop_length);
  }
  bool pairs = song.signature == "FLT8";
  out.push_back(song.song_length.value_or(static_cast<uint8_t>(song.orders.size())));
  out.push_back(song.restart);
  for (size_t k = 0; k < 128; ++k) {
    uint8_t order = k < song.orders.size() ? song.orders[k] : 0;
    // With FLT8 an eight-channel pattern is stored as two four-channel ones, so order 3 becomes 6.
    out.push_back(static_cast<uint8_t>(pairs ? 2 * order : order));
  }
  // Only the 31-sample layout has a signature.
  if (song.sample_slots == 31) put_text(out, song.signature, 4);
  for (const Pattern& p : song.patterns) {
    if (pairs) {
      // Channels 1 to 4 of all rows come first, then channels 5 to 8.
      for (int half = 0; half < 2; ++half)
        for (int row = 0; row < ROWS; ++row)
          for (int c = 0; c < 4; ++c) put_cell(out, p.cells[row * p.channels + 4 * half + c]);
    } else {
      for (const Cell& c : p.cells) put_cell(out, c);
    }
  }
  for (int k = 0; k < song.sample_slots && k < static_cast<int>(song.samples.size()); ++k)
    for (int8_t v : song.samples[k].data) out.push_back(static_cast<uint8_t>(v));
  return out;
}

}  // namespace modw
