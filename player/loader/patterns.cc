// Patterns: the stored ones with their packed cells, then the empty patterns
// that the order table needs beyond them.
#include <algorithm>

#include "player/loader/load_steps.h"
#include "player/model/song_heap.h"

namespace xm {
namespace {

constexpr uint32_t MAX_ROWS = 256;
constexpr uint16_t CREATED_PATTERN_ROWS = 64;
constexpr uint8_t MASK_FLAG = 0x80;

// The packed cells come from the source a block at a time, not a few bytes
// at a time; the bytes read beyond the last cell are given back at the end.
struct CellBytes {
  Loader& ld;
  uint32_t block_at;  // source position of block[0]
  uint32_t held = 0;  // bytes in block
  uint32_t next = 0;  // next unused byte of block
  uint8_t block[4096];

  explicit CellBytes(Loader& loader) : ld(loader), block_at(loader.src.read_position) {}

  bool take(uint8_t* b) {
    if (next == held) {
      block_at += held;
      next = 0;
      held = source_read(ld.src, block, std::min<uint32_t>(sizeof block, source_remaining(ld.src)));
      if (held == 0) return false;
    }
    *b = block[next++];
    return true;
  }

  // Leaves the source just after the last byte taken.
  void finish() { ld.src.read_position = block_at + next; }
};

// One cell: a mask byte and the fields it names, or a note and four bytes.
bool read_cell(CellBytes& in, Cell& cell) {
  uint8_t b;
  if (!in.take(&b)) return false;
  if (!(b & MASK_FLAG)) {
    cell.note = b;
    return in.take(&cell.instrument) && in.take(&cell.volume_byte) && in.take(&cell.effect) && in.take(&cell.param);
  }
  uint8_t* fields[] = {&cell.note, &cell.instrument, &cell.volume_byte, &cell.effect, &cell.param};
  for (int bit = 0; bit < 5; ++bit)
    if ((b & (1 << bit)) && !in.take(fields[bit])) return false;
  return true;
}

// One block of empty 64-row cells that every pattern without its own shares;
// the cells are never written once loaded.
Cell* empty_cells(Loader& ld) {
  if (!ld.empty_cells)
    ld.empty_cells = static_cast<Cell*>(song_alloc(ld.heap, CREATED_PATTERN_ROWS * ld.m.channel_count * sizeof(Cell)));
  return ld.empty_cells;
}

// Wherever the file ends, the song keeps what was read whole: the rows of a
// cut pattern before the cut; the later patterns are empty, no instrument.
bool load_stored_pattern(Loader& ld, uint32_t number) {
  Module& m = ld.m;
  Pattern& pattern = m.patterns[number];
  uint8_t head[9];
  // Where the header was read, so that a damaged one can be found in the file.
  uint32_t header_at = ld.src.read_position;
  if (!read_all(ld, head, sizeof head)) {
    pattern.row_count = CREATED_PATTERN_ROWS;
    pattern.cells = empty_cells(ld);
    if (!pattern.cells) return fail(ld, LOAD_OUT_OF_MEMORY, "out of song memory in pattern %u", number);
    return cut_here(ld, "cut short inside the header of pattern %u (byte %u); no later rows or instruments",
                    number, header_at);
  }
  pattern.row_count = le16(head + 5);
  pattern.packed_size = le16(head + 7);
  if (pattern.packed_size == 0) return true;  // no data follows; cells stay null
  if (pattern.row_count == 0 || pattern.row_count > MAX_ROWS)
    return fail(ld, LOAD_BAD_ROW_COUNT, "pattern %u has %u rows (must be 1..256; header at byte %u)", number,
                pattern.row_count, header_at);

  uint32_t cell_count = pattern.row_count * m.channel_count;
  pattern.cells = static_cast<Cell*>(song_alloc(ld.heap, cell_count * sizeof(Cell)));
  if (!pattern.cells) return fail(ld, LOAD_OUT_OF_MEMORY, "out of song memory in pattern %u", number);

  CellBytes in(ld);
  for (uint32_t k = 0; k < cell_count; ++k) {
    Cell& cell = pattern.cells[k];
    if (!read_cell(in, cell)) {
      // The row the cut falls in is not whole: it stays empty, as the rest.
      uint32_t whole_rows = k / m.channel_count;
      std::fill(pattern.cells + whole_rows * m.channel_count, pattern.cells + cell_count, Cell{});
      in.finish();
      return cut_here(ld, "cut short inside pattern %u at row %u; later rows are empty and no instrument is there",
                      number, whole_rows);
    }
    if (cell.instrument > ld.instrument_limit) cell.instrument = 0;
  }
  in.finish();
  return true;
}

}  // namespace

// Patterns the file does not hold (beyond its count, or after a cut) are
// empty 64-row ones.
bool load_patterns(Loader& ld) {
  Module& m = ld.m;
  uint32_t p = 0;
  for (; p < ld.file_pattern_count && !ld.cut_short; ++p)
    if (!load_stored_pattern(ld, p)) return false;
  uint32_t last = std::max(ld.file_pattern_count, ld.highest_pattern + 1);
  for (; p < last; ++p) {
    Pattern& pattern = m.patterns[p];
    pattern.row_count = CREATED_PATTERN_ROWS;
    pattern.packed_size = 0;
    pattern.cells = empty_cells(ld);
    if (!pattern.cells) return fail(ld, LOAD_OUT_OF_MEMORY, "out of song memory in pattern %u", p);
  }
  return true;
}

}  // namespace xm
