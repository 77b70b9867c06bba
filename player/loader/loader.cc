// song_load and xm_load: the format told by the first bytes; for XM the
// module header, the checks, the block of voices, channels, patterns and
// instruments, then patterns and instruments in file order.
#include <bit>
#include <algorithm>
#include <cstddef>
#include <cctype>
#include <cstring>

#include "player/loader/load_steps.h"
#include "player/model/song_heap.h"
#include "player/model/channel.h"
#include "player/model/voice.h"

namespace xm {
namespace {

static_assert(std::endian::native == std::endian::little, "file values are read straight into records");

// Header bytes 64..335 are read straight over Module from song_length to order_table.
constexpr uint32_t MODULE_HEADER_FIELDS = 272;  // header bytes 64..335: the song's numbers and the order table

constexpr uint32_t TITLE_CHARACTERS = 20;

// The ID text, compared as other players do: some trackers write it in
// another case.
bool is_xm_signature(const uint8_t* head, uint32_t got) {
  static const char SIGNATURE[] = "Extended Module: ";
  constexpr uint32_t SIGNATURE_BYTES = sizeof SIGNATURE - 1;
  if (got < SIGNATURE_BYTES) return false;
  for (uint32_t k = 0; k < SIGNATURE_BYTES; ++k)
    if (std::tolower(head[k]) != std::tolower(static_cast<uint8_t>(SIGNATURE[k]))) return false;
  return true;
}

// Why the data are no module this player reads. A few other formats are
// named, since a user may well try one.
bool not_a_module(Loader& ld, const uint8_t* head, uint32_t got) {
  if (got == 0) return fail(ld, LOAD_NOT_A_MODULE, "not an XM or MOD module (it is empty)");
  if (got >= 48 && std::memcmp(head + 44, "SCRM", 4) == 0)
    return fail(ld, LOAD_OTHER_FORMAT, "an S3M module (Scream Tracker 3), not an XM or MOD module");
  if (got >= 4 && std::memcmp(head, "IMPM", 4) == 0)
    return fail(ld, LOAD_OTHER_FORMAT, "an IT module (Impulse Tracker), not an XM or MOD module");
  return fail(ld, LOAD_NOT_A_MODULE, "not an XM or MOD module (no \"Extended Module: \" at its start, no MOD signature)");
}

// Why the source did not open, in the words of its kind.
bool open_failure(Loader& ld) {
  if (ld.src.open_failure) return fail(ld, LOAD_NO_SOURCE, "%s", ld.src.open_failure);
  if (ld.src.ops == &FILE_SOURCE) {
    if (ld.src.open_error != 0)
      return fail(ld, LOAD_NO_SOURCE, "cannot open the file: %s", std::strerror(ld.src.open_error));
    return fail(ld, LOAD_NO_SOURCE, "cannot open the file");
  }
  if (ld.src.ops == &RESOURCE_SOURCE) return fail(ld, LOAD_NO_SOURCE, "no such resource");
  return fail(ld, LOAD_BAD_ARGUMENT, "no module data (a null address)");
}

size_t align_up(size_t n, size_t alignment) { return (n + alignment - 1) / alignment * alignment; }

}  // namespace

// Voices, channels, the pattern table and the instrument table in one block.
bool allocate_song_block(Loader& ld) {
  Module& m = ld.m;
  m.voice_count = 2 * m.channel_count + std::min<uint32_t>(m.rules->background_voices, MAX_BACKGROUND_VOICES);
  size_t channels_at = align_up(m.voice_count * sizeof(Voice), alignof(Channel));
  size_t patterns_at = align_up(channels_at + m.channel_count * sizeof(Channel), alignof(Pattern));
  size_t instruments_at = align_up(patterns_at + m.pattern_count * sizeof(Pattern), alignof(Instrument));
  size_t total = instruments_at + ld.instrument_limit * sizeof(Instrument);
  auto* block = static_cast<uint8_t*>(song_alloc(ld.heap, total));
  if (!block) return fail(ld, LOAD_OUT_OF_MEMORY, "out of song memory (%zu bytes for channels and tables)", total);
  m.voices = reinterpret_cast<Voice*>(block);
  m.channels = reinterpret_cast<Channel*>(block + channels_at);
  m.patterns = reinterpret_cast<Pattern*>(block + patterns_at);
  m.instruments = reinterpret_cast<Instrument*>(block + instruments_at);
  return true;
}

namespace {

// Header bytes 64..335 into the song's fields. The channel count is a word
// whose high byte no tracker uses; it stands as the first value of the
// global volume slide's memory.
void take_header_fields(Module& m, const uint8_t* f) {
  m.song_length = le16(f + 0);
  m.restart_position = le16(f + 2);
  m.header_channel_count = f[4];
  m.global_volslide_memory = f[5];
  m.pattern_count = le16(f + 6);
  m.instrument_count = le16(f + 8);
  m.flags = le16(f + 10);
  m.default_tempo = le16(f + 12);
  m.default_bpm = le16(f + 14);
  std::memcpy(m.order_table, f + 16, MAX_ORDERS);
}

bool load_header(Loader& ld, char (&song_title)[SONG_TITLE_BYTES]) {
  Module& m = ld.m;
  uint8_t head[64] = {};
  uint8_t fields[MODULE_HEADER_FIELDS];
  uint32_t got = source_read(ld.src, head, sizeof head);
  if (!is_xm_signature(head, got)) return not_a_module(ld, head, got);
  if (got < sizeof head || !read_all(ld, fields, MODULE_HEADER_FIELDS))
    return fail(ld, LOAD_CUT_SHORT, "cut short inside the module header");
  take_header_fields(m, fields);
  // Only the header size decides where the patterns start; the order table is always 256 bytes.
  source_seek(ld.src, static_cast<int32_t>(60 + le32(head + 60)), false);
  filter_title(head + 17, song_title);
  // No tracker sets a tempo beyond the tempo effect's reach. Taken as read,
  // a header BPM up to 65,535 would make ticks of one or two frames, each
  // costing a full sequencer step: hundreds of times the work per second
  // of audio for a tempo no song could reach by its own effects.
  if (m.default_bpm > MAX_BPM) {
    ld.header_bpm = m.default_bpm;
    m.default_bpm = MAX_BPM;
  }
  std::memcpy(m.module_name, head + 17, HEADER_TEXT_BYTES);
  std::memcpy(m.tracker_name, head + 38, HEADER_TEXT_BYTES);
  m.format_version = le16(head + 58);

  ld.file_pattern_count = m.pattern_count;
  if (ld.file_pattern_count == 0) return fail(ld, LOAD_NO_PATTERNS, "pattern count 0");
  if (m.song_length == 0 || m.song_length > 256)
    return fail(ld, LOAD_BAD_SONG_LENGTH, "song length %u (must be 1..256)", m.song_length);

  uint32_t highest = 0;
  for (uint32_t k = 0; k < m.song_length; ++k) highest = m.order_table[k] > highest ? m.order_table[k] : highest;
  ld.highest_pattern = highest;
  if (highest + 1 > m.pattern_count) m.pattern_count = static_cast<uint16_t>(highest + 1);

  uint32_t channels = m.header_channel_count;
  m.channel_count = channels > MAX_CHANNELS ? 0 : channels;
  if (m.channel_count == 0) return fail(ld, LOAD_BAD_CHANNEL_COUNT, "channel count %u (must be 1..64)", channels);

  ld.instrument_limit = m.instrument_count & 0xFF;
  return true;
}

// The XM module from its first byte.
uint32_t load_xm(Loader& ld, char (&song_title)[SONG_TITLE_BYTES]) {
  Module& m = ld.m;
  std::strcpy(m.format_name, "XM");
  if (!load_header(ld, song_title) || !allocate_song_block(ld)) return 0;
  m.loaded_volslide_memory = m.global_volslide_memory;
  if (!load_patterns(ld) || !load_instruments(ld)) return 0;
  if (ld.header_bpm != 0 && ld.why && ld.why->warning[0] == '\0')
    std::snprintf(ld.why->warning, sizeof ld.why->warning, "BPM %u in the header is above %u; played at %u", ld.header_bpm,
                  MAX_BPM, MAX_BPM);
  song_restart(m);
  return 1;
}

// What every load begins with: an empty song and title, no error yet, the source open.
bool begin_load(Loader& ld, char (&song_title)[SONG_TITLE_BYTES]) {
  module_clear(ld.m);
  std::memset(song_title, 0, SONG_TITLE_BYTES);
  if (ld.why) *ld.why = LoadError{LOAD_OK, "", ""};
  if (!source_open(ld.src)) return open_failure(ld);
  ld.sample_data_budget = ld.src.data_size;
  return true;
}

}  // namespace

// Keeps the characters 32..127 of the module name and drops the others.
void filter_title(const uint8_t* name, char (&title)[SONG_TITLE_BYTES]) {
  size_t n = 0;
  for (uint32_t i = 0; i < TITLE_CHARACTERS; ++i)
    if (name[i] >= 32 && name[i] <= 127) title[n++] = static_cast<char>(name[i]);
  std::memset(title + n, 0, SONG_TITLE_BYTES - n);
}

uint32_t xm_load(Module& m, char (&song_title)[SONG_TITLE_BYTES], SongSource& src, platform::Heap* song_heap,
                 LoadError* why) {
  Loader ld{m, src, song_heap, why, 0, 0, 0, 0, false, 0, nullptr};
  if (!begin_load(ld, song_title)) return 0;
  return load_xm(ld, song_title);
}

uint32_t song_load(Module& m, char (&song_title)[SONG_TITLE_BYTES], SongSource& src, platform::Heap* song_heap,
                   LoadError* why) {
  Loader ld{m, src, song_heap, why, 0, 0, 0, 0, false, 0, nullptr};
  if (!begin_load(ld, song_title)) return 0;

  // Enough to tell the formats apart: a MOD's signature ends at byte 1084.
  uint8_t head[MOD_HEAD_BYTES] = {};
  uint32_t got = source_read(ld.src, head, sizeof head);
  source_seek(ld.src, 0, false);
  if (is_xm_signature(head, got)) return load_xm(ld, song_title);
  ModLayout layout{};
  if (mod_layout(head, got, &layout)) return mod_load(ld, layout, head, song_title);
  return not_a_module(ld, head, got);
}

}  // namespace xm
