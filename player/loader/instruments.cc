// Instruments: their headers, the sample headers with the loop fix-ups, and
// the sample data decoded in each sample's own block.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "player/loader/load_steps.h"
#include "player/loader/sample_decode.h"
#include "player/model/song_heap.h"

namespace xm {
namespace {

constexpr uint32_t INSTRUMENT_HEAD_BYTES = 33;     // read for every instrument
constexpr uint32_t INSTRUMENT_HEAD_MINIMUM = 29;   // enough for an instrument without samples
constexpr uint32_t SAMPLE_HEADER_MAX_BYTES = 40;
constexpr uint8_t SAMPLE_16BIT = 0x10;

// Instrument header bytes 33..240: the sample map, the envelopes, the auto-vibrato and the fade-out.
constexpr uint32_t INSTRUMENT_FIELDS = 208;

// Bytes the sample's data takes in the file.
uint64_t file_data_bytes(const SampleHeader& h) {
  if (h.packing == PACKING_4BIT) return 16 + uint64_t{packed_4bit_bytes(h.length)};
  return uint64_t{h.length} * (h.is_16bit ? 2 : 1);
}

// Reads one sample header; bytes beyond its size count as 0.
bool read_sample_header(Loader& ld, uint32_t header_bytes, SampleHeader& h) {
  uint8_t raw[SAMPLE_HEADER_MAX_BYTES] = {};
  if (!read_all(ld, raw, header_bytes)) return false;
  h.length = le32(raw);
  h.loop_start = le32(raw + 4);
  h.loop_length = le32(raw + 8);
  h.volume = raw[12];
  h.finetune = static_cast<int8_t>(raw[13]);
  h.is_16bit = (raw[14] & SAMPLE_16BIT) ? 1 : 0;
  h.loop_type = raw[14] & 3;
  h.panning = raw[15];
  h.relative_note = static_cast<int8_t>(raw[16]);
  h.packing = raw[17];
  std::memcpy(h.name, raw + 18, NAME_BYTES);
  if (h.is_16bit) {  // bytes become frames
    h.length /= 2;
    h.loop_start /= 2;
    h.loop_length /= 2;
  }
  if (h.loop_start >= h.length) h.loop_start = h.length;
  // The exact sum: two large values must not wrap below the length.
  if (uint64_t{h.loop_start} + h.loop_length >= h.length) h.loop_length = h.length - h.loop_start;
  if (h.loop_type == LOOP_NONE || h.loop_length == 0) {
    h.loop_start = 0;
    h.loop_type = LOOP_NONE;
    h.loop_length = h.length;
  }
  return true;
}

constexpr const char* CUT_IN_INSTRUMENT = "cut short inside instrument %u; the rest is silent";
constexpr const char* CUT_IN_SAMPLE = "cut short inside instrument %u, sample %u; the rest is silent";

// Checks a sample against the limit and the file before its block is taken.
// A sample whose data would begin at the end of the file is a cut: it and
// the instrument's later samples stay empty (*absent).
bool check_sample(Loader& ld, const SampleHeader& h, uint64_t data_at, uint32_t ins, uint32_t k, bool* absent) {
  *absent = false;
  if (h.length >= MAX_SAMPLE_FRAMES)
    return fail(ld, LOAD_SAMPLE_TOO_LONG, "instrument %u, sample %u: %u frames (must be below 4194304)", ins, k,
                h.length);
  uint64_t bytes = file_data_bytes(h);
  if (bytes == 0) return true;
  if (data_at >= ld.src.data_size) {
    *absent = true;
    return cut_here(ld, CUT_IN_SAMPLE, ins, k);
  }
  uint64_t present = ld.src.data_size - data_at;
  if (present > bytes) present = bytes;
  if (present > ld.sample_data_budget)
    return fail(ld, LOAD_DATA_REUSED, "instrument %u, sample %u: its data reuses bytes already loaded", ins, k);
  ld.sample_data_budget -= static_cast<uint32_t>(present);
  return true;
}

// Data that comes up short is a cut: the checks before allocation leave
// only the sample in which the source ends, and its missing bytes stay 0
// (zero deltas: the rest holds the last value decoded). A 4-bit sample cut
// inside its delta table has nothing to decode and stays empty (false).
bool load_sample_data(Loader& ld, Sample& s, uint32_t ins, uint32_t k) {
  uint32_t wanted = 0, got = 0;
  if (s.packing == PACKING_4BIT) {
    int8_t table[16] = {};
    if (!read_all(ld, table, sizeof table)) {
      cut_here(ld, CUT_IN_SAMPLE, ins, k);
      return false;
    }
    auto* block = reinterpret_cast<uint8_t*>(s.data);
    wanted = packed_4bit_bytes(s.length);
    got = source_read(ld.src, block + packed_4bit_offset(s.length), wanted);
    decode_4bit(s.data, s.length, table);
  } else if (s.is_16bit) {
    wanted = s.length * 2;
    got = source_read(ld.src, s.data, wanted);
    decode_16bit(s.data, s.length);
  } else {
    wanted = s.length;
    got = source_read(ld.src, s.data, wanted);
    decode_8bit(s.data, s.length);
  }
  set_loop_guard(s);
  measure_peak(s);
  if (got < wanted) cut_here(ld, CUT_IN_SAMPLE, ins, k);
  return true;
}

bool load_samples(Loader& ld, Instrument& in, uint32_t ins, uint32_t count, uint32_t header_bytes) {
  SampleHeader headers[SAMPLES_PER_INSTRUMENT];
  // Cut inside the headers: no sample of the instrument is known whole.
  for (uint32_t k = 0; k < count; ++k)
    if (!read_sample_header(ld, header_bytes, headers[k])) return cut_here(ld, CUT_IN_INSTRUMENT, ins);

  uint64_t data_at = ld.src.read_position;  // the data follow the last header, sample after sample
  for (uint32_t k = 0; k < count; ++k) {
    bool absent = false;
    if (!check_sample(ld, headers[k], data_at, ins, k + 1, &absent)) return false;
    if (absent) {
      count = k;
      break;
    }
    data_at += file_data_bytes(headers[k]);
    in.samples[k] = allocate_sample(ld, headers[k]);
    if (!in.samples[k]) return fail(ld, LOAD_OUT_OF_MEMORY, "out of song memory in instrument %u, sample %u", ins, k + 1);
  }
  for (uint32_t k = 0; k < count; ++k) {
    if (!load_sample_data(ld, *in.samples[k], ins, k + 1)) {
      std::fill(in.samples + k, in.samples + count, nullptr);
      break;
    }
  }
  return true;
}

void take_envelope_points(EnvelopePoint* points, const uint8_t* f) {
  for (int k = 0; k < ENVELOPE_POINTS; ++k) points[k] = {le16(f + 4 * k), le16(f + 4 * k + 2)};
}

// Header bytes 33..240 into the instrument's fields.
void take_instrument_fields(Instrument& in, const uint8_t* f) {
  std::memcpy(in.sample_map, f, NOTE_MAP_SIZE);
  take_envelope_points(in.volume_points, f + 96);
  take_envelope_points(in.panning_points, f + 144);
  const uint8_t* b = f + 192;
  in.volume_point_count = b[0];
  in.panning_point_count = b[1];
  in.volume_sustain = b[2];
  in.volume_loop_start = b[3];
  in.volume_loop_end = b[4];
  in.panning_sustain = b[5];
  in.panning_loop_start = b[6];
  in.panning_loop_end = b[7];
  in.volume_type = b[8];
  in.panning_type = b[9];
  in.auto_vibrato_type = b[10];
  in.auto_vibrato_sweep = b[11];
  in.auto_vibrato_depth = b[12];
  in.auto_vibrato_rate = b[13];
  in.fadeout = le16(b + 14);
}

// Instrument number ins (1-based) into in.
bool load_instrument(Loader& ld, Instrument& in, uint32_t ins) {
  uint8_t head[INSTRUMENT_HEAD_BYTES] = {};
  uint32_t got = source_read(ld.src, head, INSTRUMENT_HEAD_BYTES);
  uint32_t sample_count = head[27];
  // Without samples the header may end after 29 bytes, and so may the file.
  if (got < INSTRUMENT_HEAD_BYTES && !(got >= INSTRUMENT_HEAD_MINIMUM && sample_count == 0))
    return cut_here(ld, CUT_IN_INSTRUMENT, ins);

  std::memcpy(in.name, head + 4, NAME_BYTES);
  uint32_t header_size = le32(head);
  uint32_t sample_header_bytes = le32(head + 29);
  uint32_t remaining = header_size - INSTRUMENT_HEAD_BYTES;
  if (sample_count != 0) {
    if (sample_header_bytes > SAMPLE_HEADER_MAX_BYTES)
      return fail(ld, LOAD_BAD_SAMPLE_HEADER_SIZE, "instrument %u: sample header size %u (must be at most 40)", ins,
                  sample_header_bytes);
    if (sample_count > SAMPLES_PER_INSTRUMENT)
      return fail(ld, LOAD_TOO_MANY_SAMPLES, "instrument %u: %u samples (must be at most 16)", ins, sample_count);
    uint8_t fields[INSTRUMENT_FIELDS];
    // What was read of them is not a whole instrument: it stays empty.
    if (!read_all(ld, fields, INSTRUMENT_FIELDS)) return cut_here(ld, CUT_IN_INSTRUMENT, ins);
    take_instrument_fields(in, fields);
    remaining -= INSTRUMENT_FIELDS;
  }
  // Over the reserved bytes, or back when the header is shorter than what was read.
  source_seek(ld.src, static_cast<int32_t>(remaining), true);

  in.fadeout = static_cast<uint16_t>(in.fadeout * 2);
  if (in.volume_point_count < 2) in.volume_type = 0;
  if (in.panning_point_count < 2) in.panning_type = 0;
  if (sample_count == 0) return true;
  return load_samples(ld, in, ins, sample_count, sample_header_bytes);
}

}  // namespace

Sample* allocate_sample(Loader& ld, const SampleHeader& h) {
  auto* s = static_cast<Sample*>(song_alloc(ld.heap, sizeof(Sample) + (size_t{h.length} + 3) * sizeof(int16_t)));
  if (!s) return nullptr;
  s->length = h.length;
  s->loop_start = h.loop_start;
  s->loop_length = h.loop_length;
  s->volume = h.volume;
  s->finetune = h.finetune;
  s->loaded_finetune = h.finetune;
  s->is_16bit = h.is_16bit;
  s->panning = h.panning;
  s->relative_note = h.relative_note;
  s->packing = h.packing;
  s->loop_type = h.loop_type;
  std::memcpy(s->name, h.name, NAME_BYTES);
  s->data = reinterpret_cast<int16_t*>(s + 1);
  return s;
}

// A source that ends among the instruments leaves the rest of them empty
// (zero from the song heap): silent, while everything read before plays.
bool load_instruments(Loader& ld) {
  for (uint32_t k = 0; k < ld.instrument_limit && !ld.cut_short; ++k)
    if (!load_instrument(ld, ld.m.instruments[k], k + 1)) return false;
  return true;
}

}  // namespace xm
