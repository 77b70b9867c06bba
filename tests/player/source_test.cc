// Song sources: memory reads past the end, the shared seek, the kind chosen by
// the flags, the file cache and resources looked up by name and by number.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/services/resource.h"
#include "player/source/source.h"
#include "tests/support/load_song.h"
#include "tests/support/rich_song.h"
#include "tools/module_writers/xm_writer.h"

namespace {

// Feeds generated bytes to the source calls and compares what comes back: the delivered count, the
// buffer and the fields of SongSource. OpenSource runs prepare and open, the test then seeks and
// reads, and the destructor closes. For files, write_file first puts the bytes under a temporary
// path; rewriting that path while the source is open tells cached bytes from fresh ones. Other
// tests go one level up and load whole modules through LoadedSong, comparing the songs that
// memory, file and resource give. The resource tests share one registration, made by
// registered_song on its first call.
std::vector<uint8_t> counting_bytes(size_t n, uint8_t salt) {
  std::vector<uint8_t> v(n);
  // The step of 7 gives 256 different values in a row, and i / 256 shifts the next run by one, so
  // a read that is off by 256 bytes shows up too. Two salts make two contents that differ at every
  // offset.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + i / 256 + salt);
  return v;
}

std::string temp_path(const char* name) { return testing::TempDir() + "xmas_source_" + name; }

// Mode "wb" truncates and refills an existing file, so on POSIX a source that already has it open
// sees the new bytes. A failed ASSERT leaves just this helper; the calling test runs on.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

// The destructor closes whether or not the open succeeded, so source_close must cope with a source
// that did not open.
struct OpenSource {
  OpenSource(const void* source, uint32_t size, uint32_t flags) {
    xm::source_prepare(src, source, size, flags);
    opened = xm::source_open(src);
  }
  ~OpenSource() { xm::source_close(src); }
  xm::SongSource src{};
  bool opened;
};

TEST(SourceMemory, ReadPastTheEndCopiesWhatExistsAndMovesByTheWholeCount) {
  std::vector<uint8_t> bytes = counting_bytes(10, 1);
  OpenSource s(bytes.data(), 10, xm::SRC_MEMORY);
  ASSERT_TRUE(s.opened);
  uint8_t out[8];
  EXPECT_EQ(xm::source_read(s.src, out, 4), 4u);
  EXPECT_EQ(out[3], bytes[3]);
  xm::source_seek(s.src, 8, false);
  // The filler shows which bytes a read leaves alone: after the short read out[2] must still be
  // 0xEE, not a padding zero.
  std::fill(std::begin(out), std::end(out), 0xEE);
  EXPECT_EQ(xm::source_read(s.src, out, 5), 2u);
  EXPECT_EQ(out[0], bytes[8]);
  EXPECT_EQ(out[1], bytes[9]);
  EXPECT_EQ(out[2], 0xEE);
  // The position moves by the 5 bytes asked for, 8 + 5 = 13, not by the 2 delivered. The next read
  // starts beyond the end and moves nothing.
  EXPECT_EQ(s.src.read_position, 13u);
  EXPECT_EQ(xm::source_read(s.src, out, 3), 0u);
  EXPECT_EQ(s.src.read_position, 13u);
  // At position 13 of 10 a plain unsigned subtraction would wrap to about four billion, so the
  // remainder has to stop at 0.
  EXPECT_EQ(xm::source_remaining(s.src), 0u);
}

// A target may lie from 0 up to and including the size; anything else leaves the position as it
// was, without clamping it to the nearer end.
TEST(SourceSeek, TargetsOutsideTheSourceAreIgnored) {
  static const struct {
    const char* name;
    uint32_t flags;
    int32_t offset;
    bool relative;
    uint32_t want;  // from position 5 of a 10-byte source
  } cases[] = {
      {"back, relative", xm::SRC_MEMORY, -3, true, 2},
      {"back to 0", xm::SRC_MEMORY, -5, true, 0},
      {"back before 0", xm::SRC_MEMORY, -6, true, 5},
      {"to the size", xm::SRC_MEMORY, 10, false, 10},
      {"beyond the size", xm::SRC_MEMORY, 11, false, 5},
      {"forward beyond, relative", xm::SRC_MEMORY, 6, true, 5},
      {"negative absolute", xm::SRC_MEMORY, -1, false, 5},
      {"file: beyond its length", xm::SRC_FILE, 11, false, 4},
      {"file: far beyond, relative", xm::SRC_FILE, 0x280001, true, 4},
      {"file: to its length", xm::SRC_FILE, 10, false, 10},
      {"file: negative", xm::SRC_FILE, -5, true, 4},
  };
  std::vector<uint8_t> bytes = counting_bytes(10, 0);
  std::string path = temp_path("seek");
  write_file(path, bytes);
  for (const auto& c : cases) {
    bool file = c.flags == xm::SRC_FILE;
    // The cast gives both arms of the conditional a common type, const void*.
    OpenSource s(file ? static_cast<const void*>(path.c_str()) : bytes.data(), 10, c.flags);
    ASSERT_TRUE(s.opened) << c.name;
    // File rows start from 4, so that -5 leads to -1 and is ignored; from 5 the same step would
    // land on 0, which is allowed.
    xm::source_seek(s.src, file ? 4 : 5, false);
    xm::source_seek(s.src, c.offset, c.relative);
    EXPECT_EQ(s.src.read_position, c.want) << c.name;
  }
}

// Bit 1 means memory and wins over bit 2, so 3 is memory; with neither bit set the kind is a
// resource. The bits 8 and 16 do not affect the choice.
TEST(SourceKinds, FlagsChooseTheKind) {
  static const struct {
    uint32_t flags;
    const xm::SourceOps* ops;
  } cases[] = {
      {0, &xm::RESOURCE_SOURCE}, {1, &xm::MEMORY_SOURCE}, {2, &xm::FILE_SOURCE},
      {3, &xm::MEMORY_SOURCE},   {2 | 8 | 16, &xm::FILE_SOURCE}, {8, &xm::RESOURCE_SOURCE},
  };
  for (const auto& c : cases) {
    xm::SongSource src{};
    // The source is prepared but not opened, so the dummy "x" need not be a real path or resource
    // name.
    xm::source_prepare(src, "x", 1, c.flags);
    EXPECT_EQ(src.ops, c.ops) << c.flags;
  }
}

// The cache is seen by changing the file under the open source: bytes served
// from the cache are the old ones, bytes read from the file the new ones.
TEST(SourceFileCache, ReadFromTheCachedBlockThreeBlocksOn) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows refuses to rewrite a file that the source holds open for shared reading only";
#endif
  constexpr uint32_t B = xm::FILE_CACHE_BYTES;
  std::string path = temp_path("cache");
  // Salts 0 and 100 make old and new content differ at every offset, so one byte is enough to tell
  // where it came from.
  std::vector<uint8_t> before = counting_bytes(5 * B, 0), after = counting_bytes(5 * B, 100);
  write_file(path, before);
  OpenSource s(path.c_str(), 0, xm::SRC_FILE);
  ASSERT_TRUE(s.opened);
  // Opening reads nothing into the cache; the marker stands until the first read fills a block.
  EXPECT_EQ(s.src.source_base, xm::FILE_CACHE_EMPTY);
  uint8_t head[10];
  xm::source_seek(s.src, 100, false);
  ASSERT_EQ(xm::source_read(s.src, head, 10), 10u);  // caches block 0
  EXPECT_EQ(s.src.source_base, 0u);
  write_file(path, after);

  std::vector<uint8_t> out(3 * B);
  // The read starts at 110 and takes the rest of block 0, the whole of blocks 1 and 2, and 50
  // bytes of block 3. It ends at 110 + (B - 110) + 2B + 50 = 3B + 50.
  uint32_t count = (B - 110) + 2 * B + 50;
  ASSERT_EQ(xm::source_read(s.src, out.data(), count), count);
  EXPECT_EQ(s.src.read_position, 3 * B + 50);
  EXPECT_EQ(s.src.source_base, 3u * B);  // the block holding the tail is cached
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 110 + i;
    uint8_t want = at < B ? before[at] : after[at];  // rest of block 0 from the cache
    ASSERT_EQ(out[i], want) << "file offset " << at;
  }
  // The file goes back to its old content, so finding the new bytes at 3B + 50 proves that block 3
  // came from the cache.
  write_file(path, before);
  uint8_t tail[10];
  ASSERT_EQ(xm::source_read(s.src, tail, 10), 10u);  // still from the cached block 3
  EXPECT_EQ(tail[0], after[3 * B + 50]);
}

TEST(SourceFileCache, ReadInsideOneUncachedBlockCachesThatBlock) {
  constexpr uint32_t B = xm::FILE_CACHE_BYTES;
  std::string path = temp_path("block");
  std::vector<uint8_t> bytes = counting_bytes(4 * B, 3);
  write_file(path, bytes);
  OpenSource s(path.c_str(), 0, xm::SRC_FILE);
  ASSERT_TRUE(s.opened);
  xm::source_seek(s.src, 2 * B + 100, false);
  uint8_t out[100];
  ASSERT_EQ(xm::source_read(s.src, out, 100), 100u);
  // The cache base is the start of the block, 2B, not the position 2B + 100 where the read began.
  EXPECT_EQ(s.src.source_base, 2u * B);
  EXPECT_EQ(out[0], bytes[2 * B + 100]);
  EXPECT_EQ(out[99], bytes[2 * B + 199]);
}

TEST(SourceFileCache, ReadPastTheEndOfTheFileDeliversWhatExists) {
  constexpr uint32_t B = xm::FILE_CACHE_BYTES;
  // As from memory: a read moves by its whole count unless it starts at or beyond the end.
  static const struct {
    const char* name;
    uint32_t from, count, delivered, position_after;
  } cases[] = {
      {"tail inside the cached block", 10000 - 10, 20, 10, 10010},
      {"direct read crossing the end", B - 8, 3 * B, 10000 - (B - 8), B - 8 + 3 * B},
      {"starting at the end", 10000, 100, 0, 10000},
  };
  std::string path = temp_path("end");
  std::vector<uint8_t> bytes = counting_bytes(10000, 9);
  write_file(path, bytes);
  for (const auto& c : cases) {
    OpenSource s(path.c_str(), 0, xm::SRC_FILE);
    ASSERT_TRUE(s.opened) << c.name;
    EXPECT_EQ(s.src.data_size, 10000u) << c.name;
    xm::source_seek(s.src, static_cast<int32_t>(c.from), false);
    std::vector<uint8_t> out(c.count, 0xEE);
    EXPECT_EQ(xm::source_read(s.src, out.data(), c.count), c.delivered) << c.name;
    EXPECT_EQ(s.src.read_position, c.position_after) << c.name;
    // With nothing delivered the index delivered - 1 would wrap around, so the last byte is
    // compared only when there is one.
    if (c.delivered) {
      EXPECT_EQ(out[c.delivered - 1], bytes[c.from + c.delivered - 1]) << c.name;
    }
    // This looks one byte past the delivered part, so a new row must ask for more than it expects
    // to get.
    EXPECT_EQ(out[c.delivered], 0xEE) << c.name;  // bytes not in the file are left alone
  }
}

#ifndef _WIN32
// A FIFO cannot be read at positions; the load says so instead of reporting a cut-short module.
TEST(SourceFile, FifoSaysItCannotSeek) {
  std::string path = temp_path("fifo");
  // mkfifo fails on a path that exists, such as a FIFO left by an aborted run.
  std::remove(path.c_str());
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // Held open for writing here, so that the source's open does not wait for a writer.
  int writer = open(path.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  std::vector<uint8_t> song = xmw::write(rich_song());
  // Nothing reads the FIFO yet, so the whole song has to fit into the pipe's buffer or this write
  // would block.
  ASSERT_EQ(write(writer, song.data(), song.size()), static_cast<ssize_t>(song.size()));
  LoadedSong file;
  EXPECT_EQ(file.load_from(path.c_str(), 0, xm::SRC_FILE), 0u);
  EXPECT_EQ(file.error.failure, xm::LOAD_NO_SOURCE);
  EXPECT_NE(std::string(file.error.text).find("cannot seek"), std::string::npos) << file.error.text;
  close(writer);
  std::remove(path.c_str());
}
#endif  // FIFOs are POSIX only

TEST(SourceFile, MissingFileDoesNotOpen) {
  OpenSource missing("/nonexistent/dir/song.xm", 0, xm::SRC_FILE);
  EXPECT_FALSE(missing.opened);
  // POSIX lets open() succeed on a directory for reading, so a successful open() alone is not
  // enough to accept a path as a song.
  OpenSource directory(testing::TempDir().c_str(), 0, xm::SRC_FILE);
  EXPECT_FALSE(directory.opened);
}

// Function-local statics make the registration happen once per process, whichever test calls
// first; a second one under the same name would be turned down. The bytes are static too, so the
// pointer given to the registry stays valid to the end.
const std::vector<uint8_t>& registered_song() {
  static const std::vector<uint8_t> bytes = xmw::write(rich_song());
  static const bool registered = platform::register_resource("Test Song", 77, bytes.data(), bytes.size());
  EXPECT_TRUE(registered);
  return bytes;
}

TEST(SourceResource, LookupByNameAndByNumber) {
  const std::vector<uint8_t>& bytes = registered_song();
  static const struct {
    const char* name;
    const char* name_or_id;
    uint32_t module;
    bool found;
  } cases[] = {
      {"name", "Test Song", 0, true},
      {"name in other case", "TEST SONG", 0, true},
      {"number", platform::int_resource(77), 0, true},
      {"unknown number", platform::int_resource(78), 0, false},
      {"unknown name", "Other Song", 0, false},
      {"another module", "Test Song", 1, false},
  };
  for (const auto& c : cases) {
    // For a resource the second argument carries the module, where memory sources pass their size.
    // The size then comes from the lookup, and stays 0 when nothing is found.
    OpenSource s(c.name_or_id, c.module, xm::SRC_RESOURCE);
    EXPECT_EQ(s.opened, c.found) << c.name;
    EXPECT_EQ(s.src.source_size, c.found ? bytes.size() : 0u) << c.name;
    EXPECT_EQ(s.src.read_position, 0u) << c.name;
  }
  // Each call has one reason to fail: here the number 1 is free but the name matches "Test Song"
  // without regard to case, and in the next call the name is free but 77 is in use.
  EXPECT_FALSE(platform::register_resource("test song", 1, bytes.data(), 1));  // the name is taken
  EXPECT_FALSE(platform::register_resource("Other", 77, bytes.data(), 1));     // the number is taken
  EXPECT_FALSE(platform::register_resource(nullptr, 0, bytes.data(), 1));      // neither given
}

// One module through all three kinds loads to the same song.
TEST(SourceKinds, EveryKindLoadsTheSameSong) {
  // This call must come before the resource loads below, because it registers the song they look
  // up.
  const std::vector<uint8_t>& bytes = registered_song();
  std::string path = temp_path("song.xm");
  write_file(path, bytes);
  LoadedSong memory, file, by_name, by_number;
  ASSERT_EQ(memory.load(bytes), 1u);
  ASSERT_EQ(file.load_from(path.c_str(), 0, xm::SRC_FILE), 1u) << file.error.text;
  ASSERT_EQ(by_name.load_from("Test Song", 0, xm::SRC_RESOURCE), 1u) << by_name.error.text;
  ASSERT_EQ(by_number.load_from(platform::int_resource(77), 0, xm::SRC_RESOURCE), 1u);
  for (LoadedSong* other : {&file, &by_name, &by_number}) {
    EXPECT_STREQ(other->title, memory.title);
    EXPECT_EQ(other->m.pattern_count, memory.m.pattern_count);
    EXPECT_EQ(other->m.patterns[1].cells[5].param, memory.m.patterns[1].cells[5].param);
    EXPECT_EQ(other->heap_used(), memory.heap_used());
    const xm::Sample& a = *memory.m.instruments[2].samples[0];
    const xm::Sample& b = *other->m.instruments[2].samples[0];
    // The comparison runs three values past the sample's length, so the loader has to store and
    // fill those as well, alike for each kind.
    EXPECT_EQ(std::vector<int16_t>(b.data, b.data + b.length + 3), std::vector<int16_t>(a.data, a.data + a.length + 3));
  }
}

// A file cut inside its last sample loads like the same bytes from memory: the
// missing bytes are 0, not what the cache held before.
TEST(SourceKinds, FileCutInsideItsLastSampleLoadsLikeMemory) {
  std::vector<uint8_t> bytes = xmw::write(rich_song());
  // The 21 bytes must be fewer than the last sample's data holds, or the cut would reach into what
  // precedes it.
  bytes.resize(bytes.size() - 21);
  std::string path = temp_path("cut.xm");
  write_file(path, bytes);
  LoadedSong memory, file;
  // A sample cut short still counts as a successful load, from memory and from a file.
  ASSERT_EQ(memory.load(bytes), 1u) << memory.error.text;
  ASSERT_EQ(file.load_from(path.c_str(), 0, xm::SRC_FILE), 1u) << file.error.text;
  const xm::Sample& a = *memory.m.instruments[2].samples[0];
  const xm::Sample& b = *file.m.instruments[2].samples[0];
  EXPECT_EQ(std::vector<int16_t>(b.data, b.data + b.length + 3), std::vector<int16_t>(a.data, a.data + a.length + 3));
}

}  // namespace
