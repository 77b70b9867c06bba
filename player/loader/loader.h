// The loaders of XM and MOD modules: turn a module read through a SongSource into the in-memory
// song - the Module record, the title, patterns with unpacked cells,
// instruments with their decoded samples, and the zeroed channels and voices.
//
// Every read of header or pattern data must deliver all its bytes, or the load
// fails. A source that ends among the instruments or samples is a cut the
// load lives with: the sample in which it ends keeps its missing bytes 0
// (zero deltas), every instrument and sample not read whole stays empty and
// silent, and the first such cut is the load's warning.
//
// Memory: declared sizes are checked against what the source can still
// deliver before anything is allocated for them, and sample data may not use
// the same file bytes twice. A load therefore takes at most
//     5 x (source size) + 16 MiB
// from the song heap (heap_bytes_used): each cell byte becomes at most one
// 5-byte cell and each byte of sample data at most 4 bytes (4-bit coding);
// the constant covers what a small file may still declare - up to 256
// missing patterns of 64 rows of 64 channels (5 MiB), the one sample cut
// short at the end (at most 4,194,303 frames, 8 MiB), 255 instruments of up
// to 16 sample records, and the channel and voice arrays. A MOD module
// takes less: a 4-byte cell becomes a 5-byte one, a byte of sample data one
// 16-bit value, and its one sample cut short holds at most 131,070 frames.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/services/heap.h"
#include "player/model/model.h"
#include "player/source/source.h"

namespace xm {

// The most a load takes from the song heap for a source of this many bytes
// (see above).
constexpr size_t load_memory_bound(size_t source_bytes) { return 5 * source_bytes + (size_t{16} << 20); }

enum LoadFailure : uint8_t {
  LOAD_OK = 0,
  LOAD_NO_SOURCE,               // the file cannot be opened or the resource does not exist
  LOAD_BAD_ARGUMENT,            // the caller's own mistake: unknown flag bits, a null module address
  LOAD_NOT_A_MODULE,                  // the data are neither an XM module nor a MOD module
  LOAD_OTHER_FORMAT,            // ... but are a module of another kind (S3M, IT)
  LOAD_CUT_SHORT,               // the source ends inside the module header or the patterns
  LOAD_NO_PATTERNS,             // the file's pattern count is 0
  LOAD_BAD_SONG_LENGTH,         // song length 0 or above 256
  LOAD_BAD_CHANNEL_COUNT,       // channel count's low byte 0 or above 64
  LOAD_BAD_ROW_COUNT,           // a pattern with data has 0 or more than 256 rows
  LOAD_BAD_SAMPLE_HEADER_SIZE,  // an instrument with samples declares sample headers above 40 bytes
  LOAD_TOO_MANY_SAMPLES,        // an instrument declares more than 16 samples
  LOAD_SAMPLE_TOO_LONG,         // a sample of 4,194,304 frames or more
  LOAD_DATA_REUSED,             // sample data would be loaded from the same file bytes twice
  LOAD_OUT_OF_MEMORY,           // the song heap cannot supply a block
};

constexpr size_t LOAD_ERROR_TEXT_BYTES = 96;

struct LoadError {
  LoadFailure failure;
  char text[LOAD_ERROR_TEXT_BYTES];  // one short line, e.g. "channel count 0 (must be 1..64)"
  // After a successful load: what was made up, e.g. "cut short inside
  // instrument 2; the rest is silent"; "" when the module loaded whole.
  char warning[LOAD_ERROR_TEXT_BYTES];
};

// Opens the source and loads the module into m and song_title, taking every
// block from song_heap. Returns non-zero on success, 0 on failure; on failure
// *why (when given) says what went wrong, or after a success what the load
// had to make up. Never closes the source; what was
// allocated stays in the heap until the caller destroys it.
uint32_t xm_load(Module& m, char (&song_title)[SONG_TITLE_BYTES], SongSource& src,
                 platform::Heap* song_heap, LoadError* why);

// As xm_load, for an XM or a MOD module, told apart by their content (the
// ID text at the start, the signature at byte 1080, or for the old
// 15-sample MODs a header and patterns that can be nothing else).
uint32_t song_load(Module& m, char (&song_title)[SONG_TITLE_BYTES], SongSource& src,
                   platform::Heap* song_heap, LoadError* why);

}  // namespace xm
