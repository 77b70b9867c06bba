// XM loader: the failure rules, the edge cases of the format, sample decoding
// and the loop fix-ups, each on a small module built with the XM writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "player/model/channel.h"
#include "player/model/voice.h"
#include "tests/support/load_song.h"
#include "tests/support/rich_song.h"
#include "tools/module_writers/xm_writer.h"

namespace {

using xmw::Song;

// Two channels, one pattern of four rows, one instrument with one 8-bit sample.
Song base_song() {
  // Most tests below start from this song and change one thing, so expected offsets and texts
  // depend on its shape: a four by two grid of cells, one stored pattern, one instrument and eight
  // sample frames. Changing any of these moves numbers such as byte 355 further down.
  Song s;
  s.channels = 2;
  s.orders = {0};
  xmw::Pattern& p = s.patterns.emplace_back(4, 2);
  // Cell fields run note, instrument, volume, effect, parameter. This is the song's one filled
  // cell; the other seven stay empty and pack to one byte each.
  p.at(0, 0) = {49, 1, 0, 0, 0};
  s.instruments.emplace_back().samples = {xmw::Sample::pcm8({1, 2, 3, 4, 5, 6, 7, 8})};
  return s;
}

// Copies `count` decoded entries without checking them against the sample's length. Callers may
// ask for up to three more than the length, because the decoded data goes on for three entries
// past the last frame and some tests check those too.
std::vector<int16_t> values(const xm::Sample& s, size_t count) { return {s.data, s.data + count}; }

// Turns values as written into values as loaded: 8-bit and 4-bit samples are held as 16-bit
// numbers, 256 times larger. So 5 becomes 1280 and -128 becomes -32768, which still fits. Samples
// that are 16-bit in the file are compared without this.
std::vector<int16_t> scaled(std::vector<int16_t> v) {
  for (int16_t& x : v) x = static_cast<int16_t>(x * 256);
  return v;
}

// Each row breaks one thing in the base song and names both the failure code and the exact text.
// Patterns count from 0 in these texts, instruments and samples from 1.
TEST(LoaderFailures, EachRuleFailsWithItsReason) {
  static const struct {
    const char* name;
    void (*edit)(Song&);
    xm::LoadFailure failure;
    const char* text;
  } cases[] = {
      {"pattern count 0", [](Song& s) { s.pattern_count = 0; }, xm::LOAD_NO_PATTERNS, "pattern count 0"},
      {"song length 0", [](Song& s) { s.song_length = 0; }, xm::LOAD_BAD_SONG_LENGTH,
       "song length 0 (must be 1..256)"},
      {"song length 257", [](Song& s) { s.song_length = 257; }, xm::LOAD_BAD_SONG_LENGTH,
       "song length 257 (must be 1..256)"},
      {"channels 0", [](Song& s) { s.channels = 0; }, xm::LOAD_BAD_CHANNEL_COUNT, "channel count 0 (must be 1..64)"},
      {"channels 65", [](Song& s) { s.channels = 65; }, xm::LOAD_BAD_CHANNEL_COUNT,
       "channel count 65 (must be 1..64)"},
      {"channels 0x100: low byte 0", [](Song& s) { s.channels = 0x100; }, xm::LOAD_BAD_CHANNEL_COUNT,
       "channel count 0 (must be 1..64)"},
      {"rows 0 with data", [](Song& s) { s.patterns[0].rows = 0; }, xm::LOAD_BAD_ROW_COUNT,
       "pattern 0 has 0 rows (must be 1..256; header at byte 336)"},
      {"rows 257", [](Song& s) { s.patterns[0].rows = 257; }, xm::LOAD_BAD_ROW_COUNT,
       "pattern 0 has 257 rows (must be 1..256; header at byte 336)"},
      {"sample header size 41", [](Song& s) { s.instruments[0].sample_header_size = 41; },
       xm::LOAD_BAD_SAMPLE_HEADER_SIZE, "instrument 1: sample header size 41 (must be at most 40)"},
      {"17 samples", [](Song& s) { s.instruments[0].samples.resize(17, s.instruments[0].samples[0]); },
       xm::LOAD_TOO_MANY_SAMPLES, "instrument 1: 17 samples (must be at most 16)"},
      {"8-bit sample of 4194304 frames", [](Song& s) { s.instruments[0].samples[0].length_bytes = 4194304; },
       xm::LOAD_SAMPLE_TOO_LONG, "instrument 1, sample 1: 4194304 frames (must be below 4194304)"},
      {"16-bit sample of 8388608 bytes",
       [](Song& s) {
         // The limit counts frames, not bytes: 8388608 bytes at two bytes a frame are 4194304
         // frames, the same count that fails for the 8-bit sample in the row before. Only two
         // frames of data are really written, so the declared length alone must cause the failure.
         s.instruments[0].samples[0] = xmw::Sample::pcm16({1, 2});
         s.instruments[0].samples[0].length_bytes = 8388608;
       },
       xm::LOAD_SAMPLE_TOO_LONG, "instrument 1, sample 1: 4194304 frames (must be below 4194304)"},
  };
  // The edit works on a fresh song and a fresh loader each time, so no row sees what an earlier
  // one changed or left behind.
  for (const auto& c : cases) {
    Song song = base_song();
    c.edit(song);
    LoadedSong loaded;
    EXPECT_EQ(loaded.load(xmw::write(song)), 0u) << c.name;
    EXPECT_EQ(loaded.error.failure, c.failure) << c.name;
    EXPECT_STREQ(loaded.error.text, c.text) << c.name;
  }
  // The unedited song loads, which shows that each failure above comes from its edit and not from
  // the base song.
  EXPECT_EQ(LoadedSong().load(xmw::write(base_song())), 1u);
}

// A damaged pattern header names where it lies in the file: after the
// 336-byte module header and pattern 0 (9 header bytes and its data).
TEST(LoaderFailures, DamagedPatternHeaderNamesItsOffset) {
  Song song = base_song();
  // Without instruments, pattern 1 is the last thing in the file.
  song.instruments.clear();
  song.patterns.emplace_back(4, 2).at(1, 1) = {50, 0, 0, 0, 0};
  // Pattern 0 packs to 10 bytes: three for its filled cell (mask, note, instrument) and one for
  // each of the seven empty cells. That puts the header of pattern 1 at 336 + 9 + 10 = 355. It is
  // worked out with the writer so that it follows any change to the packing.
  size_t second = 336 + 9 + xmw::write_pattern_data(song.patterns[0]).size();
  std::string at = std::to_string(second);

  Song no_rows = song;
  no_rows.patterns[1].rows = 0;
  LoadedSong loaded;
  EXPECT_EQ(loaded.load(xmw::write(no_rows)), 0u);
  EXPECT_EQ(loaded.error.text, "pattern 1 has 0 rows (must be 1..256; header at byte " + at + ")");

  // Cut inside that header: what came before plays, with the place in the warning.
  for (size_t kept : {size_t{0}, size_t{8}}) {
    // Keeping 0 bytes cuts right before the header, keeping 8 leaves it one byte short of its
    // nine. The warning gives the place where the header starts, not the place of the cut, so both
    // expect the same text.
    EXPECT_EQ(loaded.load(xmw::write(song), second + kept), 1u) << kept;
    EXPECT_EQ(loaded.error.warning, "cut short inside the header of pattern 1 (byte " + at + "); no later rows or instruments")
        << kept;
    // A pattern whose header never arrived still gets cells of its own, unlike a stored pattern of
    // packed size 0, whose cells are null. The check has to stop the test here, since the next
    // line reads through the pointer.
    ASSERT_NE(loaded.m.patterns[1].cells, nullptr);
    EXPECT_EQ(loaded.m.patterns[1].cells[1 * 4 + 1].note, 0) << kept;
  }
}

// Patterns that claim more than the file holds: the cells that arrived whole
// (whole rows of them) play, the rest is empty, and the warning says where.
TEST(LoaderDamaged, CutAmongThePatternsLoadsWithAWarning) {
  static const struct {
    const char* name;
    void (*edit)(Song&);
    const char* warning;
  } cases[] = {
      {"pattern headers beyond the end",
       [](Song& s) {
         // Instruments follow the patterns in the file. Left in, their bytes would be read as the
         // headers of the patterns that are declared but not written, and the file would not end
         // where this case needs it to.
         s.instruments.clear();
         // One pattern is written and three are declared, so the header of pattern 1 is looked for
         // at byte 355, exactly where the file ends.
         s.pattern_count = 3;
       },
       "cut short inside the header of pattern 1 (byte 355); no later rows or instruments"},
      {"cells beyond the end",
       [](Song& s) {
         s.instruments.clear();
         // Each 0x80 is a mask that announces no fields, so it makes one empty cell. Seven of them
         // fill rows 0 to 2 and half of row 3, and the warning names that first row that is not
         // whole.
         s.patterns[0].raw_data = std::vector<uint8_t>(7, 0x80);  // 8 cells declared
       },
       "cut short inside pattern 0 at row 3; later rows are empty and no instrument is there"},
      {"unpacked cell cut short",
       [](Song& s) {
         s.instruments.clear();
         s.patterns[0].raw_data = std::vector<uint8_t>(7, 0x80);
         // A first byte below 0x80 is the note of an unpacked cell, which needs four more bytes.
         // The eighth cell is therefore begun but not whole, and row 3 is again the row named.
         s.patterns[0].raw_data->push_back(1);  // a note, then nothing
       },
       "cut short inside pattern 0 at row 3; later rows are empty and no instrument is there"},
  };
  for (const auto& c : cases) {
    Song song = base_song();
    c.edit(song);
    LoadedSong loaded;
    EXPECT_EQ(loaded.load(xmw::write(song)), 1u) << c.name;
    EXPECT_STREQ(loaded.error.warning, c.warning) << c.name;
    // The row count comes from the pattern header and is not lowered to the rows that arrived; the
    // missing rows are there as empty ones.
    EXPECT_EQ(loaded.m.patterns[0].row_count, 4u) << c.name;
  }
}

// Cut after the patterns: the module loads, what was read whole is kept as
// before, every instrument and sample not read whole is empty, and the first
// cut is the warning.
TEST(LoaderDamaged, CutAmongTheInstrumentsLoadsWithAWarning) {
  Song song = base_song();
  song.instruments[0].samples.push_back(xmw::Sample::pcm16({100, 200, 300, 400}));
  xmw::Instrument& second = song.instruments.emplace_back();
  second.samples = {xmw::Sample::pcm8({9, 9, 9, 9}), xmw::Sample::adpcm4({1, 2}, {0, 1, 1, 0})};
  std::vector<uint8_t> file = xmw::write(song);
  // The same song without its second instrument is as long as everything that comes before that
  // instrument, so its size is the offset where instrument 2 starts. The cuts in the table are
  // measured from there.
  Song first_only = song;
  first_only.instruments.pop_back();
  size_t second_at = xmw::write(first_only).size();
  // Instrument 2 on file: 263-byte header, two 40-byte sample headers, 4 data
  // bytes, a 16-byte table and 2 packed bytes.
  static const struct {
    const char* name;
    size_t kept;  // bytes kept; SIZE_MAX counts back from instrument 2
    size_t from_second;
    const char* warning;
    // A sample counts as loaded once some of its data is there, even if the rest is cut off. A
    // plain sample with no data byte at all, or a 4-bit one whose table is not whole, leaves its
    // slot null. That is why the cut inside the table expects 1 for instrument 2 and the cut one
    // byte after the table expects 2.
    int samples_1, samples_2;  // samples loaded in instruments 1 and 2
  } cases[] = {
      {"whole", SIZE_MAX, 263 + 80 + 4 + 18, "", 2, 2},
      {"inside instrument 1's second sample", 0, 0, "cut short inside instrument 1, sample 2; the rest is silent", 2, 0},
      {"right before instrument 2", SIZE_MAX, 0, "cut short inside instrument 2; the rest is silent", 2, 0},
      {"inside instrument 2's header", SIZE_MAX, 100, "cut short inside instrument 2; the rest is silent", 2, 0},
      {"inside its sample headers", SIZE_MAX, 263 + 50, "cut short inside instrument 2; the rest is silent", 2, 0},
      {"before its sample data", SIZE_MAX, 263 + 80, "cut short inside instrument 2, sample 1; the rest is silent", 2,
       0},
      {"inside the delta table", SIZE_MAX, 263 + 80 + 4 + 10,
       "cut short inside instrument 2, sample 2; the rest is silent", 2, 1},
      {"inside the last sample's data", SIZE_MAX, 263 + 80 + 4 + 17,
       "cut short inside instrument 2, sample 2; the rest is silent", 2, 2},
  };
  for (const auto& c : cases) {
    // The row with `kept` 0 cuts three bytes before instrument 2. The sample there has four 16-bit
    // frames, 8 bytes, so 5 of them remain and it still counts as loaded.
    size_t kept = c.kept == SIZE_MAX ? second_at + c.from_second : second_at - 3;
    LoadedSong loaded;
    ASSERT_EQ(loaded.load(file, kept), 1u) << c.name << ": " << loaded.error.text;
    EXPECT_STREQ(loaded.error.warning, c.warning) << c.name;
    for (int ins = 0; ins < 2; ++ins) {
      int expected = ins == 0 ? c.samples_1 : c.samples_2;
      // All 16 slots are checked: the loaded samples fill the first ones without a gap, and the
      // slots after them must be null rather than point at a sample that was only partly set up.
      for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(loaded.m.instruments[ins].samples[k] != nullptr, k < expected)
            << c.name << ": instrument " << ins + 1 << ", sample " << k + 1;
      }
    }
    // The first sample, read whole, is what the whole file holds.
    EXPECT_EQ(values(*loaded.m.instruments[0].samples[0], 8), scaled({1, 2, 3, 4, 5, 6, 7, 8})) << c.name;
  }
}

TEST(LoaderFailures, HeapThatCannotSupplyABlockFailsTheLoad) {
  std::vector<uint8_t> file = xmw::write(base_song());
  // A load with enough room measures what this song takes. The limits below are set against that
  // number, so that `needed - 1` falls short by a single byte, at the last block requested. Which
  // block `needed - 60` hits depends on block sizes and on the order of requests; a change to
  // either can move it.
  LoadedSong roomy;
  ASSERT_EQ(roomy.load(file), 1u);
  size_t needed = roomy.heap_used();
  // Each limit falls short at a different block: the tables, the cells, the sample.
  for (size_t limit : {size_t{0}, needed - 60, needed - 1}) {
    LoadedSong tight(limit);
    EXPECT_EQ(tight.load(file), 0u) << limit;
    EXPECT_EQ(tight.error.failure, xm::LOAD_OUT_OF_MEMORY) << limit;
  }
}

TEST(LoaderFailures, MissingFileOrResourceFails) {
  LoadedSong file;
  EXPECT_EQ(file.load_from("/nonexistent/song.xm", 0, xm::SRC_FILE), 0u);
  EXPECT_EQ(file.error.failure, xm::LOAD_NO_SOURCE);
  EXPECT_STREQ(file.error.text, "cannot open the file: No such file or directory");
  // On Linux a directory can be opened for reading and only the read fails, so a successful open
  // alone does not show that there is a file to load. The load has to report this as a file that
  // cannot be opened, with the system's own error text at the end.
  EXPECT_EQ(file.load_from("/", 0, xm::SRC_FILE), 0u);
  EXPECT_STREQ(file.error.text, "cannot open the file: Is a directory");
  LoadedSong resource;
  EXPECT_EQ(resource.load_from("NO SUCH SONG", 0, xm::SRC_RESOURCE), 0u);
  EXPECT_EQ(resource.error.failure, xm::LOAD_NO_SOURCE);
  EXPECT_STREQ(resource.error.text, "no such resource");
}

// Other files than XM modules say what they are not, or what they are.
TEST(LoaderFailures, OtherFilesAreNotTakenForModules) {
  // An S3M file carries its signature at byte 44 and an IT file at byte 0. The rest is zeros, so
  // the signature alone must decide the answer.
  std::vector<uint8_t> s3m(96, 0);
  std::memcpy(s3m.data() + 44, "SCRM", 4);
  std::vector<uint8_t> it(96, 0);
  std::memcpy(it.data(), "IMPM", 4);
  std::string text = "This is a text file, not a module. It is long enough to hold a header.\n";
  std::vector<uint8_t> lower_case = xmw::write(base_song());
  // Overwrites the 17-byte ID text of a good module with a lower-case one. The last check of this
  // test expects it to load, so the ID has to be compared without regard to case.
  std::memcpy(lower_case.data(), "extended module: ", 17);
  static const struct {
    const char* name;
    const std::vector<uint8_t>* file;
    const char* text;
  } cases[] = {
      {"S3M", &s3m, "an S3M module (Scream Tracker 3), not an XM or MOD module"},
      {"IT", &it, "an IT module (Impulse Tracker), not an XM or MOD module"},
  };
  for (const auto& c : cases) {
    LoadedSong loaded;
    EXPECT_EQ(loaded.load(*c.file), 0u) << c.name;
    EXPECT_EQ(loaded.error.failure, xm::LOAD_OTHER_FORMAT) << c.name;
    EXPECT_STREQ(loaded.error.text, c.text) << c.name;
  }
  // One loader takes all three inputs in turn, so the good load at the end also shows that two
  // failed loads leave nothing behind that would spoil the next.
  LoadedSong loaded;
  EXPECT_EQ(loaded.load(std::vector<uint8_t>(text.begin(), text.end())), 0u);
  EXPECT_STREQ(loaded.error.text, "not an XM or MOD module (no \"Extended Module: \" at its start, no MOD signature)");
  EXPECT_EQ(loaded.error.failure, xm::LOAD_NOT_A_MODULE);
  EXPECT_EQ(loaded.load(std::vector<uint8_t>()), 0u);
  EXPECT_STREQ(loaded.error.text, "not an XM or MOD module (it is empty)");
  EXPECT_EQ(loaded.load(lower_case), 1u) << loaded.error.text;
}

// A failed open must not leave the previous song's header behind to build on.
TEST(LoaderFailures, FailedOpenAfterAGoodLoadDoesNotReuseItsHeader) {
  LoadedSong song;
  ASSERT_EQ(song.load(xmw::write(base_song())), 1u);
  EXPECT_EQ(song.load_from("/nonexistent/song.xm", 0, xm::SRC_FILE), 0u);
  // The base song has one order, so a length of 0 can only mean that the old header was cleared.
  // No song that loads has this value, as a song length of 0 is refused.
  EXPECT_EQ(song.m.song_length, 0u);
}

// The sample count is the two bytes at 27 and 28 of the instrument header, so 29 bytes are enough
// to learn that there are no samples, and nothing further is needed. At 28 bytes half of the count
// is missing. With samples, the rest of the header is needed too, so even 33 bytes are too few.
TEST(LoaderInstrumentHeader, ShortHeaderIsAcceptedOnlyWithoutSamples) {
  // The file ends `kept` bytes into the last instrument's header.
  static const struct {
    const char* name;
    int sample_count;
    uint32_t kept;
    bool whole;
  } cases[] = {
      {"no samples, 29 bytes", 0, 29, true},
      {"no samples, 31 bytes", 0, 31, true},
      {"no samples, 28 bytes", 0, 28, false},
      {"samples, 32 bytes", 1, 32, false},
      {"samples, 33 bytes", 1, 33, false},
  };
  for (const auto& c : cases) {
    Song song = base_song();
    xmw::Instrument& ins = song.instruments.emplace_back();
    // Declares the full header size even for the case without samples. The file then ends well
    // before the declared end of the header, and it is the sample count that decides whether this
    // matters.
    ins.header_size = 263;
    if (c.sample_count) ins.samples = {xmw::Sample::pcm8({1})};
    std::vector<uint8_t> full = xmw::write(song);
    // The new instrument is the last one, so it starts where the file of the unchanged base song
    // ends.
    size_t start = xmw::write(base_song()).size();
    LoadedSong loaded;
    EXPECT_EQ(loaded.load(full, start + c.kept), 1u) << c.name;
    EXPECT_STREQ(loaded.error.warning, c.whole ? "" : "cut short inside instrument 2; the rest is silent") << c.name;
  }
}

TEST(LoaderInstrumentHeader, TwentyNineByteHeaderIsFollowedByTheNextInstrument) {
  Song song = base_song();
  // The next instrument starts 29 bytes on. A loader that stepped over the usual 263 bytes would
  // land inside or beyond it, and the sample checked below would not come out.
  song.instruments.insert(song.instruments.begin(), xmw::Instrument{});  // header size 29
  // The instrument with the sample is now number 2, so the note is moved along with it.
  song.patterns[0].at(0, 0).instrument = 2;
  LoadedSong loaded;
  ASSERT_EQ(loaded.load(xmw::write(song)), 1u) << loaded.error.text;
  EXPECT_EQ(loaded.m.instruments[0].samples[0], nullptr);
  ASSERT_NE(loaded.m.instruments[1].samples[0], nullptr);
  EXPECT_EQ(values(*loaded.m.instruments[1].samples[0], 8), scaled({1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(LoaderInstrumentHeader, FieldsAsReadFadeoutDoubledShortEnvelopesOff) {
  Song song = base_song();
  xmw::Instrument& ins = song.instruments[0];
  ins.header_size = 300;  // reserved bytes beyond the usual 263 are skipped
  // The map holds values up to 19 although an instrument has only 16 samples. Entries 16 to 19
  // must be stored as read, so whoever uses the map has to check the value before taking it as an
  // index.
  for (int n = 0; n < 96; ++n) ins.note_map[n] = static_cast<uint8_t>(n % 20);
  ins.volume.points = {{0, 64}};  // one point: type cleared
  ins.volume.type = 7;
  ins.panning.points = {{0, 0}, {5, 64}};
  // Sustain 9 and loop end 40 lie beyond the two points given. Nothing is clamped at load, so code
  // that walks the envelope cannot take these for valid indices.
  ins.panning.type = 5, ins.panning.sustain = 9, ins.panning.loop_start = 1, ins.panning.loop_end = 40;
  ins.panning.point_count = 200;  // counts and indices stored as read
  ins.vibrato_type = 2, ins.vibrato_sweep = 3, ins.vibrato_depth = 4, ins.vibrato_rate = 5;
  // Doubling 0x8001 gives 0x10002, and the 16 bits of the field keep 2 of it.
  ins.fadeout = 0x8001;
  LoadedSong loaded;
  ASSERT_EQ(loaded.load(xmw::write(song)), 1u) << loaded.error.text;
  const xm::Instrument& in = loaded.m.instruments[0];
  EXPECT_EQ(in.sample_map[19], 19);
  EXPECT_EQ(in.sample_map[20], 0);
  EXPECT_EQ(in.volume_point_count, 1);
  EXPECT_EQ(in.volume_type, 0);
  EXPECT_EQ(in.panning_point_count, 200);
  EXPECT_EQ(in.panning_type, 5);
  EXPECT_EQ(in.panning_sustain, 9);
  EXPECT_EQ(in.panning_loop_end, 40);
  EXPECT_EQ(in.panning_points[1].x, 5);
  EXPECT_EQ(in.panning_points[1].y, 64);
  EXPECT_EQ(in.auto_vibrato_type, 2);
  EXPECT_EQ(in.auto_vibrato_rate, 5);
  EXPECT_EQ(in.fadeout, 2);  // doubled modulo 65,536
  EXPECT_EQ(values(*in.samples[0], 8), scaled({1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(LoaderModule, HeaderFieldsBlockAndRunTimeState) {
  Song song = base_song();
  song.title = "Song\x01 name\x7f\x80\xff";
  song.channels = 0x0203;  // low byte 3 channels; the high byte lands in the volume-slide memory
  song.restart = 7, song.flags = 0, song.tempo = 0, song.bpm = 125;
  // The pattern is rebuilt for three channels to match the low byte of the channel field; cells
  // are stored row by row, so a grid of two channels would be read in the wrong places.
  song.patterns[0] = xmw::Pattern(4, 3);
  song.instrument_count = 0x0101;  // only the low byte counts
  LoadedSong loaded;
  ASSERT_EQ(loaded.load(xmw::write(song)), 1u) << loaded.error.text;
  const xm::Module& m = loaded.m;
  EXPECT_STREQ(loaded.title, "Song name\x7f");
  // The filter drops 0x01, 0x80 and 0xFF and keeps 0x7F, which leaves 10 characters. The other
  // bytes of the title buffer must be zeros, with nothing of the dropped characters after the end.
  EXPECT_EQ(std::count(loaded.title, loaded.title + xm::SONG_TITLE_BYTES, 0), 14);
  EXPECT_EQ(m.channel_count, 3u);
  EXPECT_EQ(m.header_channel_count, 3);
  EXPECT_EQ(m.global_volslide_memory, 2);
  EXPECT_EQ(m.restart_position, 7);
  EXPECT_EQ(m.flags, 0);
  EXPECT_EQ(m.speed, 0);
  EXPECT_EQ(m.frames_per_tick, 960u);
  EXPECT_EQ(m.global_volume, 64);
  EXPECT_EQ(m.next_order, 0);
  EXPECT_EQ(m.next_row, 0);
  EXPECT_EQ(m.tick, 0);
  // Voices, then channels right after them; each channel on the first voice of its pair.
  EXPECT_EQ(static_cast<void*>(m.voices + 6), static_cast<void*>(m.channels));
  // Each channel owns two neighbouring voices: channel 2 has voices 4 and 5 and starts on voice 4.
  // The first voice of a pair starts with a step of 1 and the second with 0, and a first voice has
  // no sample until a note gives it one.
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(m.channels[k].voice, &m.voices[2 * k]) << k;
    EXPECT_EQ(m.voices[2 * k].step_int, 1u) << k;
    EXPECT_EQ(m.voices[2 * k + 1].step_int, 0u) << k;
    EXPECT_EQ(m.voices[2 * k].sample, nullptr) << k;
  }
  EXPECT_NE(m.instruments[0].samples[0], nullptr);
}

TEST(LoaderModule, TitleFilter) {
  static const struct {
    const char* name;
    // A std::string with an explicit length, since a plain C string would end at the zero in the
    // third case. The literal in the first case is split because "cd" would otherwise be read as
    // more hex digits of the escape before it.
    std::string file_name;
    const char* title;
  } cases[] = {
      {"control character dropped", std::string("ab\x07" "cd", 5), "abcd"},
      {"twenty spaces kept", std::string(20, ' '), "                    "},
      {"zero in the middle", std::string("ab\0cd", 5), "abcd"},
      {"high bytes dropped", "\x80\xff" "x", "x"},
  };
  for (const auto& c : cases) {
    Song song = base_song();
    song.title = c.file_name;
    LoadedSong loaded;
    ASSERT_EQ(loaded.load(xmw::write(song)), 1u) << c.name;
    EXPECT_STREQ(loaded.title, c.title) << c.name;
  }
}

// A header BPM above what the tempo effect can set (255) is held to 255, and
// the load says so.
TEST(LoaderModule, BpmSetsFramesPerTick) {
  // Frames per tick are 120000 divided by the BPM, rounded down: 120000 / 32 = 3750 and 120000 /
  // 255 = 470. A BPM of 0 must not reach the division; it stays 0 in the module and gives 120000
  // frames.
  static const struct {
    uint16_t bpm;
    uint32_t frames;
    uint16_t played_bpm;
    const char* warning;
  } cases[] = {
      {0, 120000, 0, ""},
      {125, 960, 125, ""},
      {32, 3750, 32, ""},
      {255, 470, 255, ""},
      {256, 470, 255, "BPM 256 in the header is above 255; played at 255"},
      {65535, 470, 255, "BPM 65535 in the header is above 255; played at 255"},
  };
  for (const auto& c : cases) {
    Song song = base_song();
    song.bpm = c.bpm;
    LoadedSong loaded;
    ASSERT_EQ(loaded.load(xmw::write(song)), 1u) << c.bpm;
    EXPECT_EQ(loaded.m.frames_per_tick, c.frames) << c.bpm;
    EXPECT_EQ(loaded.m.default_bpm, c.played_bpm) << c.bpm;
    EXPECT_STREQ(loaded.error.warning, c.warning) << c.bpm;
  }
}

TEST(LoaderModule, HeaderSizeDecidesWherePatternsStart) {
  static const struct {
    // Counted from the size field at byte 60. The usual 276 puts the first pattern header at 336,
    // while 300 puts it at 360, 200 at 260 and 20 at 80, where the order table is left out
    // altogether.
    uint32_t header_size;
  } cases[] = {{276}, {300}, {200}, {20}};
  for (const auto& c : cases) {
    Song song = base_song();
    song.header_size = c.header_size;
    song.orders = {0};
    std::vector<uint8_t> file = xmw::write(song);
    LoadedSong loaded;
    ASSERT_EQ(loaded.load(file), 1u) << c.header_size << ": " << loaded.error.text;
    // Reading the right row count and first note shows that the pattern header was found at the
    // right byte, as a start that is off would take other bytes for them.
    EXPECT_EQ(loaded.m.patterns[0].row_count, 4) << c.header_size;
    EXPECT_EQ(loaded.m.patterns[0].cells[0].note, 49) << c.header_size;
  }
}

TEST(LoaderPatterns, MissingStoredAndEmptyPatterns) {
  Song song = base_song();
  // Pattern 0 stays as it was and 19 patterns of the same size are added, so patterns 0 to 19 are
  // stored in the file.
  song.patterns.resize(20, xmw::Pattern(4, 2));
  song.patterns[5] = xmw::Pattern();  // packed size 0, 64 rows
  song.patterns[5].rows = 64;
  song.patterns[6].at(3, 1) = {12, 0, 0, 0, 0};  // read right after the empty one
  song.orders = {0, 30, 5};
  LoadedSong loaded;
  ASSERT_EQ(loaded.load(xmw::write(song)), 1u) << loaded.error.text;
  const xm::Module& m = loaded.m;
  // The count is the larger of the stored patterns and the highest order plus one: order 30 asks
  // for 31, more than the 20 stored.
  EXPECT_EQ(m.pattern_count, 31);
  EXPECT_EQ(m.patterns[5].row_count, 64);
  // A stored pattern without data has rows but null cells, so code that reads cells must test the
  // pointer first. The patterns created for orders 20 to 30 differ: they get 64 rows of real,
  // empty cells.
  EXPECT_EQ(m.patterns[5].cells, nullptr);
  EXPECT_EQ(m.patterns[6].cells[3 * 2 + 1].note, 12);
  for (int p = 20; p <= 30; ++p) {
    EXPECT_EQ(m.patterns[p].row_count, 64) << p;
    EXPECT_EQ(m.patterns[p].packed_size, 0) << p;
    ASSERT_NE(m.patterns[p].cells, nullptr) << p;
    EXPECT_EQ(m.patterns[p].cells[64 * 2 - 1].note, 0) << p;
  }
  // More stored patterns than the orders use: all kept.
  song.orders = {1};
  ASSERT_EQ(loaded.load(xmw::write(song)), 1u);
  EXPECT_EQ(loaded.m.pattern_count, 20);
  EXPECT_EQ(loaded.m.patterns[19].row_count, 4);
  // Orders beyond the song length do not count.
  song.orders = {0, 40};
  // Order 40 now stands past the end of the song. Were it counted, there would be 41 patterns.
  song.song_length = 1;
  ASSERT_EQ(loaded.load(xmw::write(song)), 1u);
  EXPECT_EQ(loaded.m.pattern_count, 20);
}

TEST(LoaderPatterns, CellCodings) {
  // Two channels, two rows: a mask cell of each kind, an unpacked cell, mask 0x80.
  static const std::vector<uint8_t> data = {
      0x80,                          // nothing: one byte
      0x83, 49, 40,                  // note, instrument 40 of 32: cleared
      0x9C, 0x40, 0x0F, 0x06,        // volume, effect, parameter
      0x01, 32, 0x20, 0x0C, 0x00,    // unpacked: five bytes, instrument 32 kept
  };
  // In a mask byte, bit 7 tells it from a note and bits 0 to 4 announce note, instrument, volume,
  // effect and parameter. 0x83 is followed by a note and an instrument; 0x9C has bits 2, 3 and 4
  // set and is followed by the other three. Fields that are not announced are 0.
  static const struct {
    int cell;
    xm::Cell want;
  } cases[] = {
      {0, {0, 0, 0, 0, 0}},
      {1, {49, 0, 0, 0, 0}},
      {2, {0, 0, 0x40, 0x0F, 0x06}},
      {3, {1, 32, 0x20, 0x0C, 0x00}},
  };
  Song song = base_song();
  // Makes 32 the highest instrument there is, so the data covers both the last valid number and
  // one beyond it.
  song.instruments.resize(32);
  song.patterns[0].rows = 2;
  song.patterns[0].raw_data = data;
  song.patterns.emplace_back(1, 2).at(0, 1).note = 77;  // must start right after
  song.orders = {0, 1};
  LoadedSong loaded;
  ASSERT_EQ(loaded.load(xmw::write(song)), 1u) << loaded.error.text;
  for (const auto& c : cases) {
    const xm::Cell& got = loaded.m.patterns[0].cells[c.cell];
    EXPECT_EQ(got.note, c.want.note) << c.cell;
    EXPECT_EQ(got.instrument, c.want.instrument) << c.cell;
    EXPECT_EQ(got.volume_byte, c.want.volume_byte) << c.cell;
    EXPECT_EQ(got.effect, c.want.effect) << c.cell;
    EXPECT_EQ(got.param, c.want.param) << c.cell;
  }
  EXPECT_EQ(loaded.m.patterns[1].cells[1].note, 77);
}

// Patterns far larger than the loader's read block, packed and unpacked, cut
// at odd places: every cell, the pattern after each and the sample after the
// patterns come out as written, from memory and from a file.
TEST(LoaderPatterns, LargePatternsReadWholeFromMemoryAndFile) {
  Song song = base_song();
  song.channels = 32;
  // A fixed seed gives the same song on every run, so a failure can be repeated.
  std::mt19937 random(15);
  song.patterns.clear();
  for (uint16_t rows : {256, 1, 131, 256, 7}) {
    xmw::Pattern& p = song.patterns.emplace_back(rows, 32);
    // The size is read after the pattern was added, so patterns 0, 2 and 4 are packed and 1 and 3
    // unpacked. Each coding thus gets one of the 256-row patterns; unpacked, that is 8192 cells of
    // five bytes, 40960 bytes.
    p.coding = song.patterns.size() % 2 ? xmw::CellCoding::packed : xmw::CellCoding::unpacked;
    for (xmw::Cell& c : p.cells) {
      if (random() % 3 == 0) continue;  // empty: one byte when packed
      // The instrument is 0 or 1 because the song has only one, and a higher number would be
      // cleared on loading and differ from what was written. Values in braces are evaluated from
      // left to right, so the random numbers always go to the same fields.
      c = {static_cast<uint8_t>(random() % 97), static_cast<uint8_t>(random() % 2),
           static_cast<uint8_t>(random() % 256), static_cast<uint8_t>(random() % 36),
           static_cast<uint8_t>(random() % 256)};
    }
  }
  song.orders = {0, 1, 2, 3, 4};
  const std::vector<uint8_t> bytes = xmw::write(song);
  const std::string path = testing::TempDir() + "xmas_loader_large_patterns.xm";
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  // Closing writes out what is still buffered, so it has to succeed before the loader opens the
  // file.
  ASSERT_EQ(std::fclose(file), 0);

  for (bool from_file : {false, true}) {
    LoadedSong loaded;
    uint32_t result = from_file ? loaded.load_from(path.c_str(), 0, xm::SRC_FILE) : loaded.load(bytes);
    ASSERT_EQ(result, 1u) << loaded.error.text;
    for (size_t p = 0; p < song.patterns.size(); ++p) {
      const xm::Pattern& got = loaded.m.patterns[p];
      ASSERT_EQ(got.row_count, song.patterns[p].rows) << p;
      for (size_t k = 0; k < song.patterns[p].cells.size(); ++k) {
        const xmw::Cell& want = song.patterns[p].cells[k];
        const xm::Cell& cell = got.cells[k];
        ASSERT_TRUE(cell.note == want.note && cell.instrument == want.instrument &&
                    cell.volume_byte == want.volume && cell.effect == want.effect && cell.param == want.param)
            << "pattern " << p << ", cell " << k << (from_file ? ", from the file" : ", from memory");
      }
    }
    // The sample lies behind all the patterns, so it only comes out right if reading them ended at
    // exactly the right byte, with nothing lost from a block read ahead.
    EXPECT_EQ(values(*loaded.m.instruments[0].samples[0], 8), scaled({1, 2, 3, 4, 5, 6, 7, 8})) << from_file;
  }
  std::remove(path.c_str());
}

TEST(LoaderSamples, DecodingOfEachKind) {
  Song song = base_song();
  // Samples are stored as differences, and the step from 127 to -128 is -255, which is 1 in eight
  // bits. The 16-bit values hold the same kind of jump, so both decoders must let their sum wrap
  // around instead of clamping it.
  std::vector<int16_t> v8 = {0, 127, -128, 5, -5, 100};
  std::vector<int16_t> v16 = {0, 32767, -32768, 1000, -1000, 7};
  std::array<int8_t, 16> table = {0, 1, -1, 16, -16, 127, -128, 3, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> nibbles = {1, 1, 3, 5, 6, 2, 7};  // odd: one value decodes past the end
  song.instruments[0].samples = {xmw::Sample::pcm8(v8), xmw::Sample::pcm16(v16),
                                 xmw::Sample::adpcm4(table, nibbles)};
  LoadedSong loaded;
  ASSERT_EQ(loaded.load(xmw::write(song)), 1u) << loaded.error.text;
  xm::Sample* const* s = loaded.m.instruments[0].samples;
  EXPECT_EQ(values(*s[0], 9), scaled({0, 127, -128, 5, -5, 100, 0, 0, 0}));
  EXPECT_EQ(values(*s[1], 9), (std::vector<int16_t>{0, 32767, -32768, 1000, -1000, 7, 0, 0, 0}));
  std::vector<int16_t> v4;
  int8_t acc = 0;
  // Each 4-bit value picks a difference from the table, and the sum wraps in eight bits: 1, 2, 18,
  // then 18 + 127 = 145, which becomes -111, then 17, 16 and 19.
  for (uint8_t n : nibbles) v4.push_back(static_cast<int16_t>((acc = static_cast<int8_t>(acc + table[n])) * 256));
  // Seven values take four bytes, and the unused high half of the last byte is decoded as well. It
  // picks table entry 0, which is 0 here, so 19 is repeated in the entry after the end while the
  // length stays 7.
  v4.push_back(static_cast<int16_t>((acc = static_cast<int8_t>(acc + table[0])) * 256));  // high nibble 0
  v4.push_back(0);
  v4.push_back(0);
  EXPECT_EQ(values(*s[2], 10), v4);
  EXPECT_EQ(s[2]->length, 7u);
  EXPECT_EQ(s[2]->packing, 0xAD);
  EXPECT_EQ(s[1]->is_16bit, 1);
}

TEST(LoaderSamples, OddSixteenBitByteLengthShiftsTheNextSample) {
  Song song = base_song();
  xmw::Sample odd = xmw::Sample::pcm16({});
  odd.length_bytes = 3;  // one frame; its third byte is never read
  odd.raw_data = std::vector<uint8_t>{0x02, 0x01, 0x07};
  // Written as the differences 9 and 0. Read one byte early, the sample gets 7 and 9 instead,
  // which add up to 7 and 16, and its own last byte is left over.
  song.instruments[0].samples = {odd, xmw::Sample::pcm8({9, 9})};
  LoadedSong loaded;
  ASSERT_EQ(loaded.load(xmw::write(song)), 1u) << loaded.error.text;
  xm::Sample* const* s = loaded.m.instruments[0].samples;
  EXPECT_EQ(s[0]->length, 1u);
  EXPECT_EQ(values(*s[0], 4), (std::vector<int16_t>{0x0102, 0, 0, 0}));
  // The next sample starts one byte early, at the unread 0x07.
  EXPECT_EQ(values(*s[1], 2), scaled({7, 7 + 9}));
}

TEST(LoaderSamples, LoopFixUpsAndGuardValues) {
  std::vector<int16_t> ramp;
  for (int i = 0; i < 20; ++i) ramp.push_back(static_cast<int16_t>(i * 5));
  static const struct {
    const char* name;
    uint8_t type;
    uint32_t start, length;  // frames, as written
    bool sixteen;
    uint8_t want_type;
    uint32_t want_start, want_length;
    // The guard is the entry right after the loop and holds what is played next there: the first
    // entry of a forward loop, the last entry again of a ping-pong loop. When the loop ends inside
    // the sample, it replaces a real value: for the loop from 4 of length 8, entry 12 changes from
    // 60 to 20, before scaling.
    int guard_at;    // entry that holds the guard value, -1 none
    int guard_from;  // entry it copies
  } cases[] = {
      {"forward inside", 1, 4, 8, false, 1, 4, 8, 12, 4},
      {"forward past the end is cut", 1, 10, 50, false, 1, 10, 10, 20, 10},
      {"ping-pong past the end is cut", 2, 10, 50, false, 2, 10, 10, 20, 19},
      {"ping-pong inside", 2, 2, 6, true, 2, 2, 6, 8, 7},
      {"start beyond the end", 1, 25, 3, false, 0, 0, 20, -1, 0},
      {"forward of length 0", 1, 5, 0, false, 0, 0, 20, -1, 0},
      {"no loop", 0, 5, 5, false, 0, 0, 20, -1, 0},
      {"type 3 kept", 3, 4, 4, false, 3, 4, 4, -1, 0},
      {"sum wraps past 32 bits", 1, 10, 0xFFFFFFF8u, false, 1, 10, 10, 20, 10},
  };
  // Loops that cannot be played become type 0 with start 0 and the whole sample as length. In the
  // last row, 10 + 0xFFFFFFF8 is 2 in 32 bits, so an end tested by that sum would seem to lie
  // inside the sample; the loop must be cut to 10 frames all the same.
  for (const auto& c : cases) {
    Song song = base_song();
    xmw::Sample s = c.sixteen ? xmw::Sample::pcm16(ramp) : xmw::Sample::pcm8(ramp);
    s.loop_type = c.type;
    // The file gives loop positions in bytes and the loaded sample in frames, so 16-bit values are
    // doubled here and must come back halved.
    s.loop_start_bytes = c.start * (c.sixteen ? 2 : 1);
    s.loop_length_bytes = c.length * (c.sixteen ? 2 : 1);
    song.instruments[0].samples = {s};
    LoadedSong loaded;
    ASSERT_EQ(loaded.load(xmw::write(song)), 1u) << c.name;
    const xm::Sample& got = *loaded.m.instruments[0].samples[0];
    EXPECT_EQ(got.loop_type, c.want_type) << c.name;
    EXPECT_EQ(got.loop_start, c.want_start) << c.name;
    EXPECT_EQ(got.loop_length, c.want_length) << c.name;
    int unit = c.sixteen ? 1 : 256;
    // Covers the 20 frames and the three entries after them, which are 0 except where the guard
    // value stands.
    for (int j = 0; j < 23; ++j) {
      int want = j < 20 ? ramp[j] * unit : 0;
      if (j == c.guard_at) want = ramp[c.guard_from] * unit;
      EXPECT_EQ(got.data[j], want) << c.name << " entry " << j;
    }
  }
}

TEST(LoaderSamples, SixteenSamplesLoad) {
  Song song = base_song();
  // 16 is the most an instrument may have; 17 fails the load. The last slot is the one checked.
  song.instruments[0].samples.resize(16, xmw::Sample::pcm8({3}));
  LoadedSong loaded;
  ASSERT_EQ(loaded.load(xmw::write(song)), 1u) << loaded.error.text;
  EXPECT_EQ(loaded.m.instruments[0].samples[15]->data[0], 3 * 256);
}

TEST(LoaderSamples, ShortSampleHeaderLeavesUnreadFieldsZero) {
  // The 4-bit sample leaves its delta table and header bytes in any shared buffer;
  // the later 12-byte header must not pick them up as volume, type or packing.
  Song song = base_song();
  xmw::Sample coded = xmw::Sample::adpcm4({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0x7F, 0x7F, 0x13, 0x7F}, {1});
  // Values other than 0, so that anything carried over into the later header would show in the
  // checks below.
  coded.panning = 200, coded.relative_note = 12, coded.volume = 50;
  song.instruments[0].samples = {coded};
  xmw::Instrument& second = song.instruments.emplace_back();
  // Twelve bytes hold just the length, loop start and loop length. All the fields checked for 0
  // below come after them in a full header.
  second.sample_header_size = 12;
  second.samples = {xmw::Sample::pcm8({1, 2, 3, 4})};
  LoadedSong loaded;
  ASSERT_EQ(loaded.load(xmw::write(song)), 1u) << loaded.error.text;
  const xm::Sample& s = *loaded.m.instruments[1].samples[0];
  EXPECT_EQ(s.length, 4u);
  EXPECT_EQ(s.volume, 0);
  EXPECT_EQ(s.finetune, 0);
  EXPECT_EQ(s.is_16bit, 0);
  EXPECT_EQ(s.loop_type, 0);
  EXPECT_EQ(s.panning, 0);
  EXPECT_EQ(s.relative_note, 0);
  EXPECT_EQ(s.packing, 0);
  EXPECT_EQ(values(s, 4), scaled({1, 2, 3, 4}));
}

TEST(LoaderSamples, ModuleCutInsideItsLastSample) {
  static const struct {
    const char* name;
    bool sixteen;
    size_t bytes_kept;  // of the last sample's data
  } cases[] = {
      {"8-bit, one byte", false, 1},
      {"8-bit, half", false, 5},
      {"16-bit, two frames", true, 4},
      {"16-bit, a frame and a half", true, 5},
  };
  std::vector<int16_t> v = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  for (const auto& c : cases) {
    Song song = base_song();
    song.instruments[0].samples = {c.sixteen ? xmw::Sample::pcm16(v) : xmw::Sample::pcm8(v)};
    std::vector<uint8_t> file = xmw::write(song);
    size_t data_bytes = v.size() * (c.sixteen ? 2 : 1);
    LoadedSong loaded;
    // The sample data is the last thing in the file, so taking its size off and adding
    // `bytes_kept` puts the cut inside it.
    ASSERT_EQ(loaded.load(file, file.size() - data_bytes + c.bytes_kept), 1u) << c.name << ": " << loaded.error.text;
    const xm::Sample& s = *loaded.m.instruments[0].samples[0];
    EXPECT_EQ(s.length, 10u) << c.name;
    size_t whole = c.bytes_kept / (c.sixteen ? 2 : 1);
    int unit = c.sixteen ? 1 : 256;
    for (size_t j = 0; j < whole; ++j) EXPECT_EQ(s.data[j], v[j] * unit) << c.name << " entry " << j;
    // Missing bytes act as zero deltas: the rest repeats the last value decoded.
    for (size_t j = whole + 1; j < 10; ++j) EXPECT_EQ(s.data[j], s.data[whole]) << c.name << " entry " << j;
  }
}

TEST(LoaderSamples, FourBitTableCutShortLeavesTheSampleEmpty) {
  Song song = base_song();
  song.instruments[0].samples = {xmw::Sample::adpcm4({1, 2, 3}, {0, 1, 2, 3})};
  std::vector<uint8_t> file = xmw::write(song);
  // The file ends with the 16-byte table and the four 4-bit values, packed into 2 bytes.
  size_t table_at = file.size() - 16 - 2;
  static const struct {
    size_t kept;
    // A whole table is enough for the sample to exist, even with no data byte after it. With 17
    // bytes one of the two data bytes is still missing, so all four cuts give the same warning.
    bool loaded;
  } cases[] = {{0, false}, {15, false}, {16, true}, {17, true}};
  for (const auto& c : cases) {
    LoadedSong loaded;
    ASSERT_EQ(loaded.load(file, table_at + c.kept), 1u) << c.kept;
    EXPECT_EQ(loaded.m.instruments[0].samples[0] != nullptr, c.loaded) << c.kept;
    EXPECT_STREQ(loaded.error.warning, "cut short inside instrument 1, sample 1; the rest is silent") << c.kept;
  }
}

// The numbers here follow from the contents of `rich_song()`, which the robustness tests also use,
// so a change to that song has to be carried over to this test. Cell `1 * 4 + 1` is row 1, channel
// 1 of a four-channel pattern.
TEST(LoaderRich, EveryPartOfTheFormatLoads) {
  LoadedSong loaded;
  ASSERT_EQ(loaded.load(xmw::write(rich_song())), 1u) << loaded.error.text;
  const xm::Module& m = loaded.m;
  EXPECT_STREQ(loaded.title, "Rich song");
  EXPECT_EQ(m.pattern_count, 4);
  EXPECT_EQ(m.patterns[0].cells[0].instrument, 1);
  EXPECT_EQ(m.patterns[1].cells[1 * 4 + 1].param, 0x44);
  EXPECT_EQ(m.patterns[2].cells, nullptr);
  EXPECT_EQ(m.patterns[3].row_count, 64);
  const xm::Instrument& lead = m.instruments[0];
  EXPECT_EQ(lead.volume_point_count, 4);
  EXPECT_EQ(lead.volume_type, 7);
  EXPECT_EQ(lead.fadeout, 0x600);
  EXPECT_EQ(lead.samples[0]->loop_start, 10u);
  EXPECT_EQ(lead.samples[0]->data[30], lead.samples[0]->data[10]);  // forward guard
  EXPECT_EQ(lead.samples[1]->data[24], lead.samples[1]->data[23]);  // ping-pong guard
  EXPECT_EQ(lead.samples[2]->length, 33u);
  EXPECT_EQ(m.instruments[1].samples[0], nullptr);
  EXPECT_EQ(m.instruments[2].samples[0]->data[30], m.instruments[2].samples[0]->data[29]);
}

}  // namespace
