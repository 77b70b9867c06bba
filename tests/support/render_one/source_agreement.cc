// The memory-versus-file checks of the song sources.
#include "tests/support/render_one/source_agreement.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "player/output/offline_render.h"
#include "player/source/source.h"

namespace render_one {
namespace {

// The result covers the close as well as the write, because buffered bytes may reach the disk only
// when the file is closed.
bool write_file(const std::string& path, const uint8_t* bytes, size_t byte_count) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = byte_count == 0 || std::fwrite(bytes, 1, byte_count, f) == byte_count;
  // fclose stands first so that the file is closed after a short write too; with the operands
  // swapped, a false ok would skip it.
  return std::fclose(f) == 0 && ok;
}

// The kind indexes the table, so its entries must keep the order of SourceStep::Kind. Step 2, a
// relative seek by -5, gives "step 2 (seek by -5)".
std::string step_text(size_t i, const SourceStep& s) {
  static const char* const kinds[] = {"read", "seek to", "seek by"};
  return "step " + std::to_string(i) + " (" + kinds[s.kind] + " " + std::to_string(s.value) + ")";
}

}  // namespace

std::string file_reads_differ(const uint8_t* bytes, size_t byte_count, const std::vector<SourceStep>& steps,
                              const std::string& path) {
  if (!write_file(path, bytes, byte_count)) return "cannot write " + path;
  auto memory = std::make_unique<xm::SongSource>();
  auto file = std::make_unique<xm::SongSource>();
  // Memory without bytes would not open; an empty file is a source of size 0 like it.
  static const uint8_t none = 0;
  xm::source_prepare(*memory, byte_count ? bytes : &none, static_cast<uint32_t>(byte_count), xm::SRC_MEMORY);
  xm::source_prepare(*file, path.c_str(), 0, xm::SRC_FILE);
  std::string diff;
  if (!xm::source_open(*memory) || !xm::source_open(*file)) diff = "a source does not open";
  // The file source was prepared with size 0, so this compares the size it has after opening with
  // the byte count given to the memory source.
  if (diff.empty() && file->source_size != memory->source_size) diff = "the known sizes differ";
  std::vector<uint8_t> a, b;
  for (size_t i = 0; diff.empty() && i < steps.size(); ++i) {
    const SourceStep& s = steps[i];
    if (s.kind == SourceStep::READ) {
      // A negative value would become a count near 4 GiB here, so reads need values of 0 or more;
      // split_source_input yields 0 to 39999.
      uint32_t count = static_cast<uint32_t>(s.value);
      // Both buffers start with the same fill, so after a short read the comparison also covers
      // the tail: a source that writes past the count it reports shows up.
      a.assign(count, 0xA5);
      b.assign(count, 0xA5);
      uint32_t got_memory = xm::source_read(*memory, a.data(), count);
      uint32_t got_file = xm::source_read(*file, b.data(), count);
      if (got_memory != got_file) diff = step_text(i, s) + ": delivered " + std::to_string(got_memory) +
                                         " from memory, " + std::to_string(got_file) + " from the file";
      else if (a != b) diff = step_text(i, s) + ": different bytes";
    } else {
      // A seek has nothing to compare by itself; the position check below judges it.
      xm::source_seek(*memory, s.value, s.kind == SourceStep::SEEK_RELATIVE);
      xm::source_seek(*file, s.value, s.kind == SourceStep::SEEK_RELATIVE);
    }
    if (diff.empty() && memory->read_position != file->read_position)
      diff = step_text(i, s) + ": position " + std::to_string(memory->read_position) + " in memory, " +
             std::to_string(file->read_position) + " in the file";
  }
  // Closed before the removal, since some systems refuse to delete an open file.
  xm::source_close(*memory);
  xm::source_close(*file);
  std::remove(path.c_str());
  return diff;
}

// The bytes returned point into data and live only as long as it does. With 12 bytes and a first
// byte of 66, the count is 66 % 64 = 2, the steps take offsets 1 to 10, and one byte is left as
// the file.
void split_source_input(const uint8_t* data, size_t size, std::vector<SourceStep>& steps, const uint8_t*& bytes,
                        size_t& byte_count) {
  steps.clear();
  size_t at = 0;
  size_t count = size > 0 ? data[at++] % 64 : 0;
  // Reads up to 40,000 bytes (several cache blocks); seeks anywhere a 32-bit offset reaches.
  for (; steps.size() < count && at + 5 <= size; at += 5) {
    int32_t value;
    // Copied because the value sits at an unaligned offset; it is read in the machine's own byte
    // order.
    std::memcpy(&value, data + at + 1, 4);
    auto kind = static_cast<SourceStep::Kind>(data[at] % 3);
    // The remainder is taken unsigned to keep it from going negative: -1 becomes 4294967295 and
    // then 7295.
    if (kind == SourceStep::READ) value = static_cast<int32_t>(static_cast<uint32_t>(value) % 40000);
    steps.push_back({kind, value});
  }
  bytes = data + at;
  byte_count = size - at;
}

std::string file_load_differs(const uint8_t* bytes, size_t byte_count, const std::string& path,
                              uint32_t blocks_max) {
  if (!write_file(path, bytes, byte_count)) return "cannot write " + path;
  auto memory = std::make_unique<xm::Player>();
  auto file = std::make_unique<xm::Player>();
  static const uint8_t none = 0;
  xm::LoadError why_memory{}, why_file{};
  bool loaded_memory = xm::offline_open(*memory, byte_count ? bytes : &none, static_cast<uint32_t>(byte_count),
                                        xm::SRC_MEMORY | xm::FLAG_NO_LOOP, &why_memory);
  bool loaded_file = xm::offline_open(*file, path.c_str(), 0, xm::SRC_FILE | xm::FLAG_NO_LOOP, &why_file);
  std::remove(path.c_str());
  std::string diff;
  if (loaded_memory != loaded_file || why_memory.failure != why_file.failure ||
      std::strcmp(why_memory.text, why_file.text) != 0) {
    diff = std::string("from memory: ") + (loaded_memory ? "loads" : why_memory.text) +
           "; from the file: " + (loaded_file ? "loads" : why_file.text);
  }
  // Two loads that fail alike leave diff empty and skip the loop, which counts as agreement.
  for (uint32_t block = 0; diff.empty() && loaded_memory && block < blocks_max; ++block) {
    // Zeroed so that frames a render leaves unwritten compare equal.
    int16_t a[xm::BLOCK_FRAMES][2] = {}, b[xm::BLOCK_FRAMES][2] = {};
    xm::BlockResult ra = xm::offline_render(*memory, a);
    xm::BlockResult rb = xm::offline_render(*file, b);
    if (ra != rb || std::memcmp(a, b, sizeof a) != 0) diff = "block " + std::to_string(block) + " differs";
    // Tested after the comparison, so the block that ends the song is compared too.
    if (ra != xm::BlockResult::RENDERED) break;
  }
  xm::offline_close(*memory);
  xm::offline_close(*file);
  return diff;
}

}  // namespace render_one
