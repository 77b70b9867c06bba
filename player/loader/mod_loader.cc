// MOD modules: the 31-sample ones told by their signature at byte 1080, and
// the old 15-sample ones without a signature, loaded into the same song as an
// XM module - one instrument per sample, notes from the periods, and the
// effects as stored (MOD's 0..F and E0..EF are XM's).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "player/loader/load_steps.h"
#include "player/loader/sample_decode.h"
#include "player/model/song_heap.h"

namespace xm {
namespace {

constexpr uint32_t SAMPLE_HEADERS_AT = 20;
constexpr uint32_t SAMPLE_HEADER_BYTES = 30;
constexpr uint32_t SIGNATURE_AT = 1080;
constexpr uint32_t ORDER_SLOTS = 128;
constexpr uint32_t MAX_SONG_LENGTH = 128;
constexpr uint32_t MAX_MOD_CHANNELS = 32;
constexpr uint32_t ROWS = 64;
constexpr uint32_t CELL_BYTES = 4;
constexpr uint32_t HALF_CHANNELS = 4;  // FLT8: channels in each stored half of a pattern
constexpr uint16_t MOD_SPEED = 6;
constexpr uint16_t MOD_BPM = 125;
constexpr uint8_t NO_RESTART = 127;  // what trackers without a restart position wrote there
constexpr int32_t MIDDLE_C_PERIOD = 428;  // the MOD period of our note C-4 (n = 48)
constexpr int32_t ENGINE_PERIOD_SCALE = 4;  // the engine's Amiga periods are four times finer
// ProTracker's three octaves: its portamentos stop at these periods.
constexpr int32_t PROTRACKER_HIGHEST = 113;
constexpr int32_t PROTRACKER_LOWEST = 856;

// The old modules: patterns at byte 600, at most 64 of them, Soundtracker's
// three octaves (with a margin for fine-tuned periods) and 64 KB samples.
constexpr uint32_t OLD_SLOTS = 15;
constexpr uint32_t OLD_MAX_PATTERNS = 64;
constexpr uint32_t OLD_MAX_SAMPLE_WORDS = 32768;
constexpr uint32_t OLD_LOWEST_PERIOD = 907;
constexpr uint32_t OLD_HIGHEST_PERIOD = 108;

uint32_t be16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// A name: printable characters up to its first zero byte; what follows that
// is often left-over memory and is not looked at.
bool is_plain_name(const uint8_t* name, uint32_t bytes) {
  for (uint32_t k = 0; k < bytes && name[k] != 0; ++k)
    if (name[k] < 32 || name[k] > 126) return false;
  return true;
}

// The signatures of the 31-sample modules and their channel counts; a
// count beyond 32 is kept so that the load can say so.
bool signature_channels(const uint8_t* sig, uint32_t* channels, bool* pairs) {
  static const char* const FOUR[] = {"M.K.", "M!K!", "FLT4"};
  *pairs = false;
  *channels = 0;
  for (const char* s : FOUR)
    if (std::memcmp(sig, s, 4) == 0) *channels = 4;
  if (std::memcmp(sig, "FLT8", 4) == 0) {
    *channels = 8;
    *pairs = true;
  } else if (is_digit(sig[0]) && std::memcmp(sig + 1, "CHN", 3) == 0) {
    *channels = sig[0] - '0';  // 0CHN is refused by the load
    return true;
  } else if (is_digit(sig[0]) && is_digit(sig[1]) &&
             (std::memcmp(sig + 2, "CH", 2) == 0 || std::memcmp(sig + 2, "CN", 2) == 0)) {
    *channels = 10 * (sig[0] - '0') + (sig[1] - '0');
    return true;
  }
  return *channels != 0;
}

// Nothing marks the old modules, so every header field must be one that
// Soundtracker wrote; the patterns are checked as they load.
bool looks_like_old_module(const uint8_t* head, uint32_t got) {
  uint32_t orders_at = SAMPLE_HEADERS_AT + OLD_SLOTS * SAMPLE_HEADER_BYTES;
  if (got < orders_at + 2 + ORDER_SLOTS) return false;
  if (!is_plain_name(head, 20)) return false;
  uint32_t sounding = 0;
  for (uint32_t k = 0; k < OLD_SLOTS; ++k) {
    const uint8_t* h = head + SAMPLE_HEADERS_AT + k * SAMPLE_HEADER_BYTES;
    if (!is_plain_name(h, 22) || h[24] > 15 || h[25] > 64 || be16(h + 22) > OLD_MAX_SAMPLE_WORDS) return false;
    if (be16(h + 22) != 0) ++sounding;
  }
  uint32_t song_length = head[orders_at];
  if (sounding == 0 || song_length == 0 || song_length > MAX_SONG_LENGTH) return false;
  for (uint32_t k = 0; k < ORDER_SLOTS; ++k)
    if (head[orders_at + 2 + k] >= (k < song_length ? OLD_MAX_PATTERNS : ORDER_SLOTS)) return false;
  return true;
}

// The note (1..96) whose period lies nearest in pitch; 0 for no period.
uint8_t period_note(uint32_t period) {
  if (period == 0) return 0;
  long n = std::lround(48 + 12 * std::log2(static_cast<double>(MIDDLE_C_PERIOD) / period));
  return static_cast<uint8_t>(std::clamp<long>(n, 0, LAST_NOTE - 1) + 1);
}

// Lengths and loops are in words. A loop of one word means none; a loop
// that runs past the sample is cut to it. Soundtracker counted the loop
// start of the old modules in bytes, told by the loop fitting only so.
SampleHeader read_sample_header(const uint8_t* h, bool old_module) {
  SampleHeader s{};
  s.panning = 128;
  std::memcpy(s.name, h, NAME_BYTES);
  s.length = 2 * be16(h + 22);
  int nibble = h[24] & 15;
  s.finetune = static_cast<int8_t>(16 * (nibble >= 8 ? nibble - 16 : nibble));
  s.volume = std::min<uint8_t>(h[25], 64);
  uint32_t loop_start = 2 * be16(h + 26);
  uint32_t loop_length = 2 * be16(h + 28);
  if (old_module && loop_start + loop_length > s.length && loop_start / 2 + loop_length <= s.length)
    loop_start /= 2;
  if (loop_length > 2 && loop_start < s.length) {
    s.loop_type = LOOP_FORWARD;
    s.loop_start = loop_start;
    s.loop_length = std::min(loop_length, s.length - loop_start);
  } else {
    s.loop_length = s.length;
  }
  return s;
}

struct PatternPlan {
  uint32_t stored;         // patterns stored in the file
  uint32_t pattern_bytes;  // bytes of one
  uint32_t data_at;        // where the first begins
};

// How many patterns the file stores: as many as the highest of all 128
// order entries says, unless the file is too short for them, or holds
// exactly the patterns of the played orders and the samples.
PatternPlan plan_patterns(const Loader& ld, const ModLayout& layout, const uint8_t* orders, uint64_t sample_bytes) {
  PatternPlan plan{};
  plan.pattern_bytes = ROWS * layout.channel_count * CELL_BYTES;
  plan.data_at = layout.sample_slots == OLD_SLOTS ? SAMPLE_HEADERS_AT + OLD_SLOTS * SAMPLE_HEADER_BYTES + 2 + ORDER_SLOTS
                                                  : MOD_HEAD_BYTES;
  uint32_t highest_all = 0, highest_played = 0;
  for (uint32_t k = 0; k < ORDER_SLOTS; ++k) {
    highest_all = std::max<uint32_t>(highest_all, orders[k]);
    if (k < ld.m.song_length) highest_played = std::max<uint32_t>(highest_played, orders[k]);
  }
  uint64_t size = ld.src.data_size;
  uint64_t all_end = plan.data_at + uint64_t{highest_all + 1} * plan.pattern_bytes;
  uint64_t played_end = plan.data_at + uint64_t{highest_played + 1} * plan.pattern_bytes;
  plan.stored = highest_all + 1;
  if (all_end > size || (all_end != played_end && played_end + sample_bytes == size)) plan.stored = highest_played + 1;
  return plan;
}

// Where a cell lies among its pattern's bytes. FLT8 stores channels 0..3
// and 4..7 as two 4-channel patterns one after the other.
uint32_t cell_offset(const ModLayout& layout, uint32_t row, uint32_t c) {
  uint32_t at = layout.pattern_pairs ? (c / HALF_CHANNELS) * ROWS * HALF_CHANNELS + row * HALF_CHANNELS + c % HALF_CHANNELS
                                     : row * layout.channel_count + c;
  return at * CELL_BYTES;
}

// The rows before the first whose cells did not all arrive, when `present`
// bytes of the pattern did.
uint32_t whole_rows(const ModLayout& layout, uint32_t present) {
  for (uint32_t row = 0; row < ROWS; ++row)
    for (uint32_t c = 0; c < layout.channel_count; ++c)
      if (cell_offset(layout, row, c) + CELL_BYTES > present) return row;
  return ROWS;
}

// The first `rows` rows of a pattern's cells from its stored bytes; the
// others stay empty.
bool convert_pattern(Loader& ld, const ModLayout& layout, const uint8_t* bytes, uint32_t rows, Cell* cells,
                     uint32_t number, uint32_t* lowest, uint32_t* highest) {
  uint32_t channels = layout.channel_count;
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t c = 0; c < channels; ++c) {
      const uint8_t* b = bytes + cell_offset(layout, row, c);
      uint32_t sample = (b[0] & 0xF0u) | (b[2] >> 4);
      uint32_t period = (b[0] & 0x0Fu) << 8 | b[1];
      if (layout.sample_slots == OLD_SLOTS &&
          (sample > OLD_SLOTS || (period != 0 && (period < OLD_HIGHEST_PERIOD || period > OLD_LOWEST_PERIOD))))
        return fail(ld, LOAD_NOT_A_MODULE,
                    "no MOD signature, and pattern %u (row %u, channel %u) is not one of a 15-sample MOD", number,
                    row, c + 1);
      Cell& cell = cells[row * channels + c];
      cell.note = period_note(period);
      cell.instrument = static_cast<uint8_t>(sample <= layout.sample_slots ? sample : 0);
      cell.effect = b[2] & 15;
      cell.param = b[3];
      if (period != 0) {
        *lowest = std::min(*lowest, period);
        *highest = std::max(*highest, period);
      }
    }
  }
  return true;
}

bool load_mod_patterns(Loader& ld, const ModLayout& layout, const PatternPlan& plan) {
  Module& m = ld.m;
  uint8_t bytes[ROWS * MAX_MOD_CHANNELS * CELL_BYTES];
  uint32_t lowest = PROTRACKER_HIGHEST, highest = PROTRACKER_LOWEST;
  source_seek(ld.src, static_cast<int32_t>(plan.data_at), false);
  // Cut inside the patterns: the rows that arrived whole play, the rest of
  // the song is empty (all of them share one block of empty cells).
  Cell* empty = nullptr;
  for (uint32_t p = 0; p < plan.stored; ++p) {
    Pattern& pattern = m.patterns[p];
    pattern.row_count = ROWS;
    pattern.packed_size = static_cast<uint16_t>(plan.pattern_bytes);
    if (ld.cut_short) {
      if (!empty) empty = static_cast<Cell*>(song_alloc(ld.heap, ROWS * m.channel_count * sizeof(Cell)));
      pattern.cells = empty;
      if (!pattern.cells) return fail(ld, LOAD_OUT_OF_MEMORY, "out of song memory in pattern %u", p);
      continue;
    }
    uint32_t got = source_read(ld.src, bytes, plan.pattern_bytes);
    uint32_t rows = whole_rows(layout, got);
    pattern.cells = static_cast<Cell*>(song_alloc(ld.heap, ROWS * m.channel_count * sizeof(Cell)));
    if (!pattern.cells) return fail(ld, LOAD_OUT_OF_MEMORY, "out of song memory in pattern %u", p);
    if (!convert_pattern(ld, layout, bytes, rows, pattern.cells, p, &lowest, &highest)) return false;
    if (got < plan.pattern_bytes)
      cut_here(ld, "cut short inside pattern %u at row %u; later rows are empty and no sample is there",
               p, rows);
  }
  // The three octaves of ProTracker, or as far as the song's own notes reach.
  m.period_min = ENGINE_PERIOD_SCALE * static_cast<int32_t>(lowest);
  m.period_max = ENGINE_PERIOD_SCALE * static_cast<int32_t>(highest);
  return true;
}

// Sample data follow the patterns, 8-bit signed values (not deltas), in
// slot order. A sample the file ends in keeps its missing part silent;
// the ones after it stay empty.
bool load_mod_samples(Loader& ld, const SampleHeader* headers, uint32_t slots) {
  for (uint32_t k = 0; k < slots; ++k) {
    const SampleHeader& h = headers[k];
    if (h.length == 0) continue;
    if (source_remaining(ld.src) == 0) return cut_here(ld, "cut short before sample %u; it and the later ones are silent", k + 1);
    Sample* s = allocate_sample(ld, h);
    if (!s) return fail(ld, LOAD_OUT_OF_MEMORY, "out of song memory in sample %u", k + 1);
    uint32_t got = source_read(ld.src, s->data, h.length);
    widen_8bit(s->data, h.length);
    set_loop_guard(*s);
    measure_peak(*s);
    ld.m.instruments[k].samples[0] = s;
    if (got < h.length) return cut_here(ld, "cut short inside sample %u; the rest is silent", k + 1);
  }
  return true;
}

// The signature as shown: unprintable bytes become '?'.
void set_format_name(Module& m, const ModLayout& layout) {
  char tag[5] = {};
  for (int k = 0; k < 4 && layout.signature[k]; ++k) {
    uint8_t c = static_cast<uint8_t>(layout.signature[k]);
    tag[k] = c >= 32 && c <= 126 ? static_cast<char>(c) : '?';
  }
  if (tag[0]) {
    std::snprintf(m.format_name, sizeof m.format_name, "MOD (%s)", tag);
  } else {
    std::snprintf(m.format_name, sizeof m.format_name, "MOD (no signature)");
  }
}

}  // namespace

bool mod_layout(const uint8_t* head, uint32_t got, ModLayout* layout) {
  *layout = ModLayout{};
  if (got >= MOD_HEAD_BYTES && signature_channels(head + SIGNATURE_AT, &layout->channel_count, &layout->pattern_pairs)) {
    layout->sample_slots = 31;
    std::memcpy(layout->signature, head + SIGNATURE_AT, 4);
    return true;
  }
  if (!looks_like_old_module(head, got)) return false;
  layout->channel_count = 4;
  layout->sample_slots = OLD_SLOTS;
  return true;
}

uint32_t mod_load(Loader& ld, const ModLayout& layout, const uint8_t* head, char (&song_title)[SONG_TITLE_BYTES]) {
  Module& m = ld.m;
  m.rules = &MOD_RULES;
  set_format_name(m, layout);
  m.sample_slots = static_cast<uint16_t>(layout.sample_slots);
  if (layout.channel_count == 0 || layout.channel_count > MAX_MOD_CHANNELS)
    return fail(ld, LOAD_BAD_CHANNEL_COUNT, "MOD signature \"%.4s\": %u channels (must be 1..32)", layout.signature,
                layout.channel_count);
  filter_title(head, song_title);
  std::memcpy(m.module_name, head, HEADER_TEXT_BYTES);

  bool old_module = layout.sample_slots == OLD_SLOTS;
  SampleHeader headers[31];
  uint64_t sample_bytes = 0;
  for (uint32_t k = 0; k < layout.sample_slots; ++k) {
    headers[k] = read_sample_header(head + SAMPLE_HEADERS_AT + k * SAMPLE_HEADER_BYTES, old_module);
    sample_bytes += headers[k].length;
  }
  const uint8_t* song = head + SAMPLE_HEADERS_AT + layout.sample_slots * SAMPLE_HEADER_BYTES;
  m.song_length = song[0];
  if (m.song_length == 0 || m.song_length > MAX_SONG_LENGTH)
    return fail(ld, LOAD_BAD_SONG_LENGTH, "song length %u (must be 1..128)", m.song_length);
  // The old modules keep their tempo in the restart byte.
  uint8_t restart = song[1];
  m.restart_position = (!old_module && restart != NO_RESTART && restart < m.song_length) ? restart : 0;
  const uint8_t* orders = song + 2;
  uint8_t song_orders[ORDER_SLOTS];
  for (uint32_t k = 0; k < ORDER_SLOTS; ++k)
    song_orders[k] = static_cast<uint8_t>(layout.pattern_pairs ? orders[k] / 2 : orders[k]);

  PatternPlan plan = plan_patterns(ld, layout, song_orders, sample_bytes);
  // Entries beyond the song that name no stored pattern are never played.
  for (uint32_t k = 0; k < ORDER_SLOTS; ++k)
    m.order_table[k] = song_orders[k] < plan.stored ? song_orders[k] : 0;

  m.channel_count = layout.channel_count;
  m.header_channel_count = static_cast<uint8_t>(layout.channel_count);
  m.pattern_count = static_cast<uint16_t>(plan.stored);
  m.instrument_count = static_cast<uint16_t>(layout.sample_slots);
  m.flags = 0;  // the Amiga frequency table
  m.default_tempo = MOD_SPEED;
  m.default_bpm = MOD_BPM;
  ld.instrument_limit = layout.sample_slots;
  ld.file_pattern_count = plan.stored;
  ld.highest_pattern = plan.stored - 1;
  if (!allocate_song_block(ld)) return 0;
  // Each sample is an instrument of one; an empty one keeps its name too,
  // since authors write their messages there.
  for (uint32_t k = 0; k < layout.sample_slots; ++k) std::memcpy(m.instruments[k].name, headers[k].name, NAME_BYTES);
  if (!load_mod_patterns(ld, layout, plan)) return 0;
  if (!ld.cut_short && !load_mod_samples(ld, headers, layout.sample_slots)) return 0;
  song_restart(m);
  return 1;
}

}  // namespace xm
