// XM module writer: encodes the plain structs of xm_writer.h into file bytes.
#include "tools/module_writers/xm_writer.h"

#include <algorithm>

namespace xmw {
namespace {

using Bytes = std::vector<uint8_t>;

// Serializes a Song into one growing byte vector, low byte first on every machine. write() lays
// out the song header, then each pattern as a header with its data, then each instrument as its
// header, all its sample headers and all its sample data. Headers of adjustable size are first
// built whole in a scratch vector and then fitted by put_image, while pattern and sample data are
// appended as they come. Overrides of counts and data lengths change only the number written, not
// the data it describes.
void put8(Bytes& out, uint8_t v) { out.push_back(v); }
void put16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v));
  put16(out, static_cast<uint16_t>(v >> 16));
}
// Exactly `width` bytes: the text cut or zero-padded.
void put_text(Bytes& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}
// A fixed-layout header image written as `size` bytes: cut or zero-padded.
void put_image(Bytes& out, Bytes image, uint32_t size) {
  // The image is a copy, so resizing it leaves the caller's vector alone. Size 0 drops even the
  // size field at its start.
  image.resize(size, 0);
  out.insert(out.end(), image.begin(), image.end());
}
void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

void put_cell(Bytes& out, const Cell& c, CellCoding coding) {
  if (coding == CellCoding::unpacked) {
    for (uint8_t v : {c.note, c.instrument, c.volume, c.effect, c.param}) put8(out, v);
    return;
  }
  // Bits 0 to 4 announce note, instrument, volume, effect and param. Note 49 with instrument 1
  // gives 0x83 0x31 0x01, and an empty cell is the single byte 0x80.
  uint8_t mask = 0x80;
  if (c.note) mask |= 1;
  if (c.instrument) mask |= 2;
  if (c.volume) mask |= 4;
  if (c.effect) mask |= 8;
  if (c.param) mask |= 16;
  put8(out, mask);
  // The order and the not-0 test must match the mask above, or a reader would put the bytes into
  // the wrong fields.
  for (uint8_t v : {c.note, c.instrument, c.volume, c.effect, c.param})
    if (v) put8(out, v);
}

// Takes 48 bytes whatever the list holds, so the fields after it keep their offsets; missing
// points are written as 0, 0.
void put_envelope_points(Bytes& out, const Envelope& env) {
  for (size_t i = 0; i < 12; ++i) {
    EnvelopePoint p = i < env.points.size() ? env.points[i] : EnvelopePoint{};
    put16(out, p.x);
    put16(out, p.y);
  }
}

uint8_t point_count(const Envelope& env) {
  return env.point_count ? *env.point_count : static_cast<uint8_t>(env.points.size());
}

// Bytes per frame in the header's length and loop fields.
uint32_t header_bytes_per_frame(const Sample& s) { return s.coding == SampleCoding::pcm16 ? 2 : 1; }

// The numeric fields take 18 bytes and the name 22, which makes the 40-byte image that write()
// fits to sample_header_size.
Bytes sample_header(const Sample& s) {
  Bytes h;
  uint32_t unit = header_bytes_per_frame(s);
  // 100 frames give 200 for 16-bit data. 4-bit data counts frames too: 100 nibbles give 100,
  // though table and packed indices take 16 + 50 = 66 bytes.
  put32(h, s.length_bytes ? *s.length_bytes : s.frames() * unit);
  put32(h, s.loop_start_bytes ? *s.loop_start_bytes : s.loop_start * unit);
  put32(h, s.loop_length_bytes ? *s.loop_length_bytes : s.loop_length * unit);
  put8(h, s.volume);
  put8(h, static_cast<uint8_t>(s.finetune));
  // Only the low two bits of loop_type are kept; a forward loop on 16-bit data gives 0x11.
  uint8_t type = static_cast<uint8_t>((s.loop_type & 3) | (s.coding == SampleCoding::pcm16 ? 0x10 : 0));
  put8(h, s.type_byte ? *s.type_byte : type);
  put8(h, s.panning);
  put8(h, static_cast<uint8_t>(s.relative_note));
  put8(h, s.packing_byte ? *s.packing_byte : (s.coding == SampleCoding::adpcm4 ? 0xAD : 0));
  put_text(h, s.name, 22);
  return h;
}

// Builds the full image even without samples. The 29-byte form ends right after the sample count
// (4 + 22 + 1 + 2), so cutting this image yields it.
Bytes instrument_header(const Instrument& ins, uint32_t header_size) {
  Bytes h;
  put32(h, header_size);
  put_text(h, ins.name, 22);
  put8(h, ins.type);
  put16(h, ins.sample_count ? *ins.sample_count : static_cast<uint16_t>(ins.samples.size()));
  put32(h, ins.sample_header_size);
  h.insert(h.end(), ins.note_map.begin(), ins.note_map.end());
  put_envelope_points(h, ins.volume);
  put_envelope_points(h, ins.panning);
  put8(h, point_count(ins.volume));
  put8(h, point_count(ins.panning));
  for (uint8_t v : {ins.volume.sustain, ins.volume.loop_start, ins.volume.loop_end, ins.panning.sustain,
                    ins.panning.loop_start, ins.panning.loop_end, ins.volume.type, ins.panning.type,
                    ins.vibrato_type, ins.vibrato_sweep, ins.vibrato_depth, ins.vibrato_rate})
    put8(h, v);
  put16(h, ins.fadeout);
  // The fields above come to 241 bytes.
  h.resize(263, 0);  // 22 reserved bytes
  return h;
}

}  // namespace

Pattern::Pattern(uint16_t row_count, int channel_count)
    : rows(row_count), channels(channel_count), cells(static_cast<size_t>(row_count) * channel_count) {}

Sample Sample::pcm8(std::vector<int16_t> v) {
  Sample s;
  s.coding = SampleCoding::pcm8;
  s.values = std::move(v);
  return s;
}

Sample Sample::pcm16(std::vector<int16_t> v) {
  Sample s;
  s.coding = SampleCoding::pcm16;
  s.values = std::move(v);
  return s;
}

Sample Sample::adpcm4(std::array<int8_t, 16> t, std::vector<uint8_t> n) {
  Sample s;
  s.coding = SampleCoding::adpcm4;
  s.table = t;
  s.nibbles = std::move(n);
  return s;
}

uint32_t Sample::frames() const {
  return static_cast<uint32_t>(coding == SampleCoding::adpcm4 ? nibbles.size() : values.size());
}

// Cells go out in stored order; rows and channels are not consulted, so neither changes how much
// is written.
std::vector<uint8_t> write_pattern_data(const Pattern& p) {
  if (p.raw_data) return *p.raw_data;
  Bytes out;
  for (const Cell& c : p.cells) put_cell(out, c, p.coding);
  return out;
}

std::vector<uint8_t> write_sample_data(const Sample& s) {
  if (s.raw_data) return *s.raw_data;
  Bytes out;
  switch (s.coding) {
    case SampleCoding::pcm8: {
      int16_t prev = 0;
      for (int16_t v : s.values) {
        // Each byte is the step from the previous value, starting from 0, so 0, 64, 127, 64
        // becomes 0, 64, 63, 193. Steps wrap modulo 256: -128 to 127 is stored as 255, and adding
        // that in 8 bits gives 127 again.
        put8(out, static_cast<uint8_t>(v - prev));
        prev = v;
      }
      break;
    }
    case SampleCoding::pcm16: {
      int16_t prev = 0;
      for (int16_t v : s.values) {
        // The subtraction is done in int, so even a step of 65535 does not overflow before the
        // cast keeps its low 16 bits.
        put16(out, static_cast<uint16_t>(v - prev));
        prev = v;
      }
      break;
    }
    case SampleCoding::adpcm4: {
      for (int8_t d : s.table) put8(out, static_cast<uint8_t>(d));
      // The first index of a pair goes into the low nibble, and an odd last one gets a high nibble
      // of 0: 3, 10, 5 becomes 0xA3 0x05.
      for (size_t i = 0; i < s.nibbles.size(); i += 2) {
        uint8_t lo = s.nibbles[i] & 15;
        uint8_t hi = i + 1 < s.nibbles.size() ? s.nibbles[i + 1] & 15 : 0;
        put8(out, static_cast<uint8_t>(lo | hi << 4));
      }
      break;
    }
  }
  return out;
}

std::vector<uint8_t> write(const Song& song) {
  Bytes out;
  put_text(out, song.id_text, 17);
  put_text(out, song.title, 20);
  put8(out, song.marker);
  put_text(out, song.tracker, 20);
  put16(out, song.version);

  // Kept apart because header_size counts from its own field, not from the file's start. The full
  // image is 4 + 8 * 2 + 256 = 276 bytes.
  Bytes h;  // from offset 60
  put32(h, song.header_size);
  put16(h, song.song_length ? *song.song_length : static_cast<uint16_t>(song.orders.size()));
  put16(h, song.restart);
  put16(h, song.channels);
  put16(h, song.pattern_count ? *song.pattern_count : static_cast<uint16_t>(song.patterns.size()));
  put16(h, song.instrument_count ? *song.instrument_count : static_cast<uint16_t>(song.instruments.size()));
  put16(h, song.flags);
  put16(h, song.tempo);
  put16(h, song.bpm);
  for (size_t i = 0; i < 256; ++i) put8(h, i < song.orders.size() ? song.orders[i] : 0);
  put_image(out, h, song.header_size);

  for (const Pattern& p : song.patterns) {
    // Coded before the header is written, since the packed size stands in front of the data.
    Bytes data = write_pattern_data(p);
    put32(out, p.header_length);
    put8(out, p.packing_type);
    put16(out, p.rows);
    put16(out, p.packed_size ? *p.packed_size : static_cast<uint16_t>(data.size()));
    append(out, data);
  }

  for (const Instrument& ins : song.instruments) {
    uint32_t size = ins.header_size ? *ins.header_size : (ins.samples.empty() ? 29 : 263);
    put_image(out, instrument_header(ins, size), size);
    // Headers of all samples come before the first data byte, and both loops use the same order,
    // because the data carries no label of its own.
    for (const Sample& s : ins.samples) put_image(out, sample_header(s), ins.sample_header_size);
    for (const Sample& s : ins.samples) append(out, write_sample_data(s));
  }
  return out;
}

}  // namespace xmw
