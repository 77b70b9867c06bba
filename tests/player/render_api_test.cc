// The off-line render interface (xmplayer_render.h): the same samples as the
// offline renderer in any chunking, exact song lengths, songs that never
// end, load failures with their reason and kind, the header figures and the
// names the file stores.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player/output/offline_render.h"
#include "player/output/render.h"
#include "player/source/source.h"
#include "tests/support/rich_song.h"
#include "tests/support/xmplay_songs.h"
#include "xmplayer_render.h"

namespace {

using xmplay_test::steady_song;

struct RenderCloser {
  void operator()(PlayerRender* r) const { player_render_close(r); }
};
using RenderPtr = std::unique_ptr<PlayerRender, RenderCloser>;

RenderPtr open(const std::vector<uint8_t>& file, uint32_t flags) {
  char error[96] = "";
  RenderPtr r(player_render_open(file.data(), static_cast<uint32_t>(file.size()), SRC_MEMORY | flags, error,
                                 sizeof error));
  EXPECT_TRUE(r) << error;
  return r;
}

// Left and right samples of the offline renderer, block after block, until
// the song ends or `frames` frames are there.
std::vector<int16_t> offline_samples(const std::vector<uint8_t>& file, uint32_t flags, uint64_t frames) {
  auto p = std::make_unique<xm::Player>();
  EXPECT_TRUE(xm::offline_open(*p, file.data(), static_cast<uint32_t>(file.size()), xm::SRC_MEMORY | flags));
  std::vector<int16_t> out;
  static int16_t block[xm::BLOCK_FRAMES][2];
  while (out.size() < 2 * frames) {
    if (xm::offline_render(*p, block) == xm::BlockResult::SONG_ENDED_NOTHING) break;
    out.insert(out.end(), &block[0][0], &block[0][0] + 2 * xm::BLOCK_FRAMES);
  }
  xm::offline_close(*p);
  return out;
}

std::vector<int16_t> render_in_chunks(PlayerRender* r, uint32_t chunk_frames, uint64_t max_frames) {
  std::vector<int16_t> out;
  std::vector<int16_t> chunk(2 * size_t{chunk_frames});
  while (out.size() < 2 * max_frames) {
    uint32_t got = player_render_frames(r, chunk.data(), chunk_frames);
    out.insert(out.end(), chunk.begin(), chunk.begin() + 2 * got);
    if (got < chunk_frames) break;
  }
  return out;
}

TEST(RenderApi, SamplesEqualTheOfflineRendererInAnyChunking) {
  std::vector<uint8_t> file = xmw::write(xmplay_test::tune());
  std::vector<int16_t> once = offline_samples(file, xm::FLAG_NO_LOOP, UINT64_MAX);
  constexpr uint64_t LOOPED_FRAMES = 250000;  // into the third play
  std::vector<int16_t> looped = offline_samples(file, 0, LOOPED_FRAMES);
  looped.resize(2 * LOOPED_FRAMES);
  ASSERT_EQ(once.size(), 2 * 90 * size_t{xm::BLOCK_FRAMES});  // 92,160 frames, whole blocks

  for (uint32_t chunk : {1u, 999u, xm::BLOCK_FRAMES, 3000u, 100000u}) {
    RenderPtr r = open(file, FLAG_NO_LOOP);
    EXPECT_EQ(render_in_chunks(r.get(), chunk, UINT64_MAX), once) << "song once, chunks of " << chunk;
    int16_t frame[2];
    EXPECT_EQ(player_render_frames(r.get(), frame, 1), 0u) << "after the end, chunks of " << chunk;

    RenderPtr loop = open(file, 0);
    std::vector<int16_t> got = render_in_chunks(loop.get(), chunk, LOOPED_FRAMES);
    got.resize(2 * LOOPED_FRAMES);
    EXPECT_EQ(got, looped) << "looping, chunks of " << chunk;
  }
}

TEST(RenderApi, MeasureCountsTheFramesOfThePlays) {
  struct Effect {
    int order, row;
    uint8_t effect, param;
  };
  static const struct {
    const char* name;
    int orders;
    std::vector<Effect> effects;
    uint32_t passes;
    uint64_t frames;
  } cases[] = {
      {"plain rows", 1, {}, 1, 8 * 3 * 960},
      {"tempo 32 BPM from row 4", 1, {{0, 4, 0xF, 0x20}}, 1, 4 * 3 * 960 + 4 * 3 * 3750},
      {"speed 1 from row 2", 1, {{0, 2, 0xF, 0x01}}, 1, 2 * 3 * 960 + 6 * 960},
      {"break to row 4 of the next order", 2, {{0, 1, 0xD, 0x04}}, 1, 6 * 3 * 960},
      {"rows 2-3 played 3 times", 1, {{0, 2, 0xE, 0x60}, {0, 3, 0xE, 0x62}}, 1, 12 * 3 * 960},
      {"three plays, restart at 0", 2, {}, 3, 3 * 16 * 3 * 960},
      {"a pattern loop in each of two plays", 1, {{0, 2, 0xE, 0x60}, {0, 3, 0xE, 0x61}}, 2, 2 * 10 * 3 * 960},
  };
  for (const auto& c : cases) {
    xmw::Song song = steady_song(c.orders, 8, 1, 3, 125);
    for (const Effect& e : c.effects) {
      song.patterns[e.order].at(e.row, 0).effect = e.effect;
      song.patterns[e.order].at(e.row, 0).param = e.param;
    }
    RenderPtr r = open(xmw::write(song), FLAG_NO_LOOP);
    uint64_t frames = 0;
    EXPECT_EQ(player_render_measure(r.get(), c.passes, UINT64_MAX, &frames), RENDER_SONG_ENDS) << c.name;
    EXPECT_EQ(frames, c.frames) << c.name;
  }

  static const struct {
    uint32_t passes, start_order;
    uint16_t restart;
    uint64_t frames;
  } plays[] = {
      {1, 0, 1, xmplay_test::TUNE_FIRST_PLAY_FRAMES},
      {3, 0, 1, xmplay_test::TUNE_FIRST_PLAY_FRAMES + 2 * xmplay_test::TUNE_LATER_PLAY_FRAMES},
      {1, 1, 1, xmplay_test::TUNE_LATER_PLAY_FRAMES},
      {2, 0, 7, 2 * xmplay_test::TUNE_FIRST_PLAY_FRAMES},  // a restart beyond the song is order 0
  };
  for (const auto& c : plays) {
    xmw::Song song = xmplay_test::tune();
    song.restart = c.restart;
    RenderPtr r = open(xmw::write(song), 0);
    if (c.start_order) player_render_jump_to_order(r.get(), c.start_order);
    uint64_t frames = 0;
    EXPECT_EQ(player_render_measure(r.get(), c.passes, UINT64_MAX, &frames), RENDER_SONG_ENDS) << c.passes;
    EXPECT_EQ(frames, c.frames) << c.passes << " plays from order " << c.start_order << ", restart " << c.restart;
  }
}

TEST(RenderApi, TheMeasuredEndIsWhereTheSoundStops) {
  // 23,040 frames: the song ends in the middle of its last block.
  std::vector<uint8_t> file = xmw::write(steady_song(1, 8, 1, 3, 125));
  RenderPtr counted = open(file, FLAG_NO_LOOP);
  uint64_t end = 0;
  ASSERT_EQ(player_render_measure(counted.get(), 1, UINT64_MAX, &end), RENDER_SONG_ENDS);
  std::vector<int16_t> once = offline_samples(file, xm::FLAG_NO_LOOP, UINT64_MAX);
  ASSERT_LT(2 * end, once.size());
  EXPECT_NE(once[2 * end - 2], 0) << "last frame of the song";
  for (size_t i = 2 * end; i < once.size(); ++i) ASSERT_EQ(once[i], 0) << "sample " << i << " after the end";
}

TEST(RenderApi, MeasureTellsSongsThatNeverEnd) {
  // Loops rows 2-3 twice, then jumps back to order 0: the loop leaves its
  // start row behind, so the second time round differs from the first.
  xmw::Song loop_then_jump = steady_song(1, 8, 1, 3, 125);
  loop_then_jump.patterns[0].at(2, 0) = {0, 0, 0, 0xE, 0x60};
  loop_then_jump.patterns[0].at(3, 0) = {0, 0, 0, 0xE, 0x61};
  loop_then_jump.patterns[0].at(7, 0) = {0, 0, 0, 0xB, 0x00};
  static const struct {
    const char* name;
    xmw::Song song;
    uint64_t limit;
    int result;
    uint64_t frames;
  } cases[] = {
      {"jumps back to order 0", xmplay_test::endless(), UINT64_MAX, RENDER_SONG_REPEATS, 0},
      {"loops, then jumps back", loop_then_jump, UINT64_MAX, RENDER_SONG_REPEATS, 0},
      {"longer than the limit", xmplay_test::tune(), 50000, RENDER_SONG_OVER_LIMIT, 50000},
  };
  for (const auto& c : cases) {
    RenderPtr r = open(xmw::write(c.song), FLAG_NO_LOOP);
    uint64_t frames = 0;
    EXPECT_EQ(player_render_measure(r.get(), 1, c.limit, &frames), c.result) << c.name;
    if (c.frames) {
      EXPECT_EQ(frames, c.frames) << c.name;
    }
    int16_t frame[2];
    EXPECT_EQ(player_render_frames(r.get(), frame, 1), 1u) << c.name << ": a measured render plays on";
  }
}

TEST(RenderApi, OpenFailsWithTheLoadersReason) {
  xmw::Song no_channels = steady_song(1, 8, 1, 3, 125);
  no_channels.channels = 0;
  std::vector<uint8_t> file = xmw::write(no_channels);
  char error[96];
  std::memset(error, 'x', sizeof error);
  EXPECT_EQ(player_render_open(file.data(), static_cast<uint32_t>(file.size()), SRC_MEMORY, error, sizeof error),
            nullptr);
  EXPECT_STREQ(error, "channel count 0 (must be 1..64)");

  char small[8];
  EXPECT_EQ(player_render_open(file.data(), static_cast<uint32_t>(file.size()), SRC_MEMORY, small, sizeof small),
            nullptr);
  EXPECT_STREQ(small, "channel");
  EXPECT_EQ(player_render_open(file.data(), static_cast<uint32_t>(file.size()), SRC_MEMORY, nullptr, 0), nullptr);
  EXPECT_EQ(player_render_open("/no/such/module.xm", 0, SRC_FILE, error, sizeof error), nullptr);
  EXPECT_STREQ(error, "cannot open the file: No such file or directory");

  // What a failed open leaves behind is safe to use.
  int16_t frame[2];
  uint64_t frames = 1;
  PlayerSongInfo info;
  EXPECT_EQ(player_render_frames(nullptr, frame, 1), 0u);
  EXPECT_EQ(player_render_measure(nullptr, 1, 100, &frames), RENDER_SONG_OVER_LIMIT);
  EXPECT_EQ(frames, 0u);
  player_render_info(nullptr, &info);
  EXPECT_EQ(info.channel_count, 0u);
  player_render_set_volume(nullptr, 3);
  player_render_jump_to_order(nullptr, 1);
  player_render_close(nullptr);
}

// Misuse of the interface: NULL where a result is to go is harmless, with a
// song loaded or without; nothing is written and the render is not moved.
TEST(RenderApi, NullResultPointersAreHarmless) {
  std::vector<uint8_t> file = xmw::write(xmplay_test::tune());
  RenderPtr r = open(file, FLAG_NO_LOOP);
  PlayerRender* song = r.get();
  char error[PLAYER_ERROR_BYTES];
  const struct {
    const char* call;
    std::function<intptr_t()> run;
    intptr_t result;
  } cases[] = {
      {"player_render_info(r, NULL)", [&] { return player_render_info(song, nullptr), 0; }, 0},
      {"player_render_info(NULL, NULL)", [&] { return player_render_info(nullptr, nullptr), 0; }, 0},
      {"player_render_length(r, NULL)", [&] { return player_render_length(song, nullptr); }, RENDER_SONG_ENDS},
      {"player_render_length(NULL, NULL)", [&] { return player_render_length(nullptr, nullptr); },
       RENDER_SONG_TOO_LONG},
      {"player_render_measure(r, 1, max, NULL)",
       [&] { return player_render_measure(song, 1, UINT64_MAX, nullptr); }, RENDER_SONG_ENDS},
      {"player_render_measure(NULL, 1, 100, NULL)", [&] { return player_render_measure(nullptr, 1, 100, nullptr); },
       RENDER_SONG_OVER_LIMIT},
      {"player_render_frames(r, NULL, 100)", [&] { return player_render_frames(song, nullptr, 100); }, 0},
      {"player_render_frames(r, NULL, 4096)", [&] { return player_render_frames(song, nullptr, 4096); }, 0},
      {"player_render_open(NULL, 100, SRC_MEMORY)",
       [&] { return reinterpret_cast<intptr_t>(player_render_open(nullptr, 100, SRC_MEMORY, error, sizeof error)); },
       0},
      {"player_render_open(NULL, 0, SRC_FILE)",
       [&] { return reinterpret_cast<intptr_t>(player_render_open(nullptr, 0, SRC_FILE, error, sizeof error)); }, 0},
      {"player_title(NULL)", [] { return reinterpret_cast<intptr_t>(player_title(nullptr)); }, 0},
      {"player_title_wide(NULL)", [] { return reinterpret_cast<intptr_t>(player_title_wide(nullptr)); }, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.result) << c.call;
  EXPECT_EQ(render_in_chunks(song, 4096, UINT64_MAX), render_in_chunks(open(file, FLAG_NO_LOOP).get(), 4096, UINT64_MAX))
      << "the render still stands at the start of the song";
}

// Every load failure has its kind beside its text, and both say the same
// through player_render_open.
TEST(RenderApi, OpenFailuresHaveTheirKind) {
  std::vector<uint8_t> good = xmw::write(steady_song(1, 8, 1, 3, 125));
  xmw::Song no_channels = steady_song(1, 8, 1, 3, 125);
  no_channels.channels = 0;
  std::vector<uint8_t> damaged = xmw::write(no_channels);
  std::vector<uint8_t> cut(good.begin(), good.begin() + 100);
  std::vector<uint8_t> s3m(96, 0);
  std::memcpy(s3m.data() + 44, "SCRM", 4);
  std::string text = "Just a text file, long enough to be taken for a module header if it were one.";
  static const struct {
    const char* name;
    const void* source;
    size_t size;
    uint32_t flags;
    int kind;
    const char* text;  // null: any non-empty text
  } cases[] = {
      {"loads", good.data(), good.size(), SRC_MEMORY, PLAYER_OK, ""},
      {"all known flags", good.data(), good.size(), SRC_MEMORY | FLAG_NO_LOOP | FLAG_START_PAUSED | FLAG_ONE_PASS,
       PLAYER_OK, ""},
      {"unknown flag", good.data(), good.size(), SRC_MEMORY | 4, PLAYER_ERROR_ARGUMENT,
       "unknown flag bits 0x4 in the flags 0x5"},
      {"a later version's flag", good.data(), good.size(), SRC_MEMORY | 0x80000000u, PLAYER_ERROR_ARGUMENT,
       "unknown flag bits 0x80000000 in the flags 0x80000001"},
      {"null address", nullptr, 100, SRC_MEMORY, PLAYER_ERROR_ARGUMENT, "no module data (a null address)"},
      {"missing file", "/no/such/module.xm", 0, SRC_FILE, PLAYER_ERROR_CANNOT_READ,
       "cannot open the file: No such file or directory"},
      {"text", text.data(), text.size(), SRC_MEMORY, PLAYER_ERROR_NOT_A_MODULE, nullptr},
      {"empty", good.data(), 0, SRC_MEMORY, PLAYER_ERROR_NOT_A_MODULE, "not an XM or MOD module (it is empty)"},
      {"S3M", s3m.data(), s3m.size(), SRC_MEMORY, PLAYER_ERROR_OTHER_FORMAT, nullptr},
      {"cut in the header", cut.data(), cut.size(), SRC_MEMORY, PLAYER_ERROR_CUT_SHORT, nullptr},
      {"channel count 0", damaged.data(), damaged.size(), SRC_MEMORY, PLAYER_ERROR_DAMAGED,
       "channel count 0 (must be 1..64)"},
  };
  for (const auto& c : cases) {
    PlayerError error;
    std::memset(&error, 'x', sizeof error);
    RenderPtr r(player_render_open_with_error(c.source, static_cast<uint32_t>(c.size), c.flags, &error));
    EXPECT_EQ(r != nullptr, c.kind == PLAYER_OK) << c.name;
    EXPECT_EQ(error.kind, c.kind) << c.name;
    if (c.text) {
      EXPECT_STREQ(error.text, c.text) << c.name;
    } else {
      EXPECT_STRNE(error.text, "") << c.name;
    }
    char text_only[PLAYER_ERROR_BYTES] = "";
    RenderPtr again(player_render_open(c.source, static_cast<uint32_t>(c.size), c.flags, text_only, sizeof text_only));
    EXPECT_STREQ(text_only, c.kind == PLAYER_OK ? "" : error.text) << c.name;
  }
  EXPECT_EQ(player_render_open_with_error(nullptr, 0, SRC_MEMORY, nullptr), nullptr);
}

// Names come as every stored byte, whatever they hold; instruments without
// samples keep theirs (authors write messages there).
TEST(RenderApi, NamesAsTheFileStoresThem) {
  xmw::Song song = xmplay_test::tune();
  const std::string title("Caf\x82\tsong\0tail", 14);
  song.title = title;
  song.tracker = "FastTracker v2.00   ";
  song.version = 0x0103;
  song.instruments[0].name = "Lead";
  song.instruments[0].samples[0].name = std::string("first\0after zero", 17);
  xmw::Sample& wide = song.instruments[0].samples.emplace_back(xmw::Sample::pcm16(std::vector<int16_t>(100, 5)));
  wide.name = "exactly twenty-two ch.";
  wide.loop_type = 2;
  wide.loop_length = 50;
  song.instruments.emplace_back().name = "made by someone";
  std::vector<uint8_t> file = xmw::write(song);
  RenderPtr r = open(file, 0);

  PlayerSongNames names;
  player_render_names(r.get(), &names);
  EXPECT_EQ(std::string(names.module_name, 20), title + std::string(6, '\0'));
  EXPECT_EQ(names.module_name[20], '\0');
  EXPECT_STREQ(names.tracker_name, "FastTracker v2.00   ");
  EXPECT_EQ(names.format_version, 0x0103u);
  PlayerSongInfo info;
  player_render_info(r.get(), &info);
  EXPECT_STREQ(info.title, "Cafsongtail") << "the title keeps its bytes 32..127";

  static const struct {
    uint32_t instrument;
    int found;
    const char* name;
    uint32_t sample_count;
  } instruments[] = {{1, 1, "Lead", 2}, {2, 1, "made by someone", 0}, {0, 0, "", 0}, {3, 0, "", 0}};
  for (const auto& c : instruments) {
    PlayerInstrumentInfo in;
    std::memset(&in, 'x', sizeof in);
    EXPECT_EQ(player_render_instrument(r.get(), c.instrument, &in), c.found) << c.instrument;
    EXPECT_EQ(std::string(in.name, sizeof in.name), std::string(c.name) + std::string(23 - std::strlen(c.name), '\0'))
        << c.instrument;
    EXPECT_EQ(in.sample_count, c.sample_count) << c.instrument;
  }
  static const struct {
    uint32_t instrument, sample;
    int found;
    const char* name;  // 22 bytes
    uint32_t frames, bits, loop_type;
  } samples[] = {
      {1, 1, 1, "first\0after zero\0\0\0\0\0", 64, 8, 1},
      {1, 2, 1, "exactly twenty-two ch.", 100, 16, 2},
      {1, 3, 0, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 0, 0, 0},
      {2, 1, 0, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 0, 0, 0},
  };
  for (const auto& c : samples) {
    PlayerSampleInfo s;
    std::memset(&s, 'x', sizeof s);
    EXPECT_EQ(player_render_sample(r.get(), c.instrument, c.sample, &s), c.found) << c.instrument << "/" << c.sample;
    EXPECT_EQ(std::string(s.name, 22), std::string(c.name, 22)) << c.instrument << "/" << c.sample;
    EXPECT_EQ(s.name[22], '\0');
    EXPECT_EQ(s.frame_count, c.frames) << c.instrument << "/" << c.sample;
    EXPECT_EQ(s.bits, c.bits) << c.instrument << "/" << c.sample;
    EXPECT_EQ(s.loop_type, c.loop_type) << c.instrument << "/" << c.sample;
  }

  player_render_names(nullptr, &names);
  EXPECT_EQ(names.tracker_name[0], '\0');
  EXPECT_EQ(names.format_version, 0u);
  PlayerInstrumentInfo in;
  EXPECT_EQ(player_render_instrument(nullptr, 1, &in), 0);
  EXPECT_EQ(player_render_instrument(r.get(), 1, nullptr), 0);
}

// Cut inside instrument 2: the song plays as if instrument 2 had no
// samples, and says so.
TEST(RenderApi, ModuleCutInsideInstrument2PlaysWithTheRestSilent) {
  xmw::Song song = xmplay_test::tune();
  song.instruments.push_back(xmplay_test::steady_instrument());
  song.patterns[1].at(2, 2) = {60, 2};
  std::vector<uint8_t> file = xmw::write(song);
  file.resize(file.size() - 100);
  xmw::Song silent_second = song;
  silent_second.instruments[1].samples.clear();

  RenderPtr cut = open(file, FLAG_NO_LOOP);
  RenderPtr reference = open(xmw::write(silent_second), FLAG_NO_LOOP);
  EXPECT_STREQ(player_render_warning(cut.get()), "cut short inside instrument 2; the rest is silent");
  EXPECT_STREQ(player_render_warning(reference.get()), "");
  EXPECT_STREQ(player_render_warning(nullptr), "");
  EXPECT_EQ(render_in_chunks(cut.get(), 4096, UINT64_MAX), render_in_chunks(reference.get(), 4096, UINT64_MAX));
  PlayerInstrumentInfo second;
  EXPECT_EQ(player_render_instrument(cut.get(), 2, &second), 1);
  EXPECT_EQ(second.sample_count, 0u) << "none of its samples arrived whole";
}

TEST(RenderApi, InfoVolumeAndStartOrder) {
  std::vector<uint8_t> file = xmw::write(xmplay_test::tune());
  RenderPtr r = open(file, FLAG_NO_LOOP);
  PlayerSongInfo info;
  player_render_info(r.get(), &info);
  EXPECT_STREQ(info.title, "xmplay test tune");
  EXPECT_EQ(info.channel_count, 4u);
  EXPECT_EQ(info.pattern_count, 2u);
  EXPECT_EQ(info.instrument_count, 1u);
  EXPECT_EQ(info.song_length, 2u);
  EXPECT_EQ(info.restart_position, 1u);
  EXPECT_EQ(info.linear_frequencies, 0u);
  EXPECT_EQ(info.tempo, 3u);
  EXPECT_EQ(info.bpm, 125u);

  // Volume step 0 silences everything; step 13 (-24 dB) scales it down.
  std::vector<int16_t> full = render_in_chunks(r.get(), 4096, 20000);
  for (uint32_t step : {0u, 13u}) {
    RenderPtr quiet = open(file, FLAG_NO_LOOP);
    player_render_set_volume(quiet.get(), step);
    std::vector<int16_t> got = render_in_chunks(quiet.get(), 4096, 20000);
    ASSERT_EQ(got.size(), full.size());
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_LE(std::abs(got[i]), step == 0 ? 0 : std::abs(full[i]) / 10 + 1) << "step " << step << ", sample " << i;
    }
  }

  // A jump before the first frame starts the song at that order: the same
  // as a song made of that order alone.
  RenderPtr from_order_1 = open(file, FLAG_NO_LOOP);
  player_render_jump_to_order(from_order_1.get(), 1);
  xmw::Song order_1_alone = xmplay_test::tune();
  order_1_alone.orders = {1};
  RenderPtr alone = open(xmw::write(order_1_alone), FLAG_NO_LOOP);
  EXPECT_EQ(render_in_chunks(from_order_1.get(), 5000, UINT64_MAX), render_in_chunks(alone.get(), 5000, UINT64_MAX));
}

// A song for seeking: tempo and speed changes, a pattern loop played twice,
// notes on a forward loop, a ping-pong loop and a sample that ends, some
// with steps longer than their loops, and envelopes (from rich_song).
xmw::Song seek_song() {
  xmw::Song song = rich_song();
  song.title = "seek";
  song.restart = 0;
  song.orders = {0, 1, 2, 1};
  song.patterns.resize(3);
  xmw::Pattern& notes = song.patterns[0] = xmw::Pattern(16, 4);
  for (int row = 0; row < 16; row += 3) {
    notes.at(row, row % 4) = {static_cast<uint8_t>(13 + 7 * row), static_cast<uint8_t>(1 + row % 3)};
  }
  notes.at(5, 1) = {90, 1};  // a step longer than the 20-frame loop of the first sample
  notes.at(6, 0).effect = 0xF, notes.at(6, 0).param = 0x96;  // 150 BPM
  notes.at(11, 2).effect = 0xF, notes.at(11, 2).param = 0x05;  // speed 5
  xmw::Pattern& looped = song.patterns[1] = xmw::Pattern(8, 4);
  looped.at(0, 3) = {0, 0, 0, 0xE, 0x60};
  looped.at(2, 0) = {40, 3};
  looped.at(7, 3) = {0, 0, 0, 0xE, 0x61};  // rows 0..7 twice
  looped.at(4, 1).effect = 0xF, looped.at(4, 1).param = 0x50;  // 80 BPM
  xmw::Pattern& last = song.patterns[2] = xmw::Pattern(12, 4);
  last.at(0, 2) = {61, 2};
  last.at(3, 0) = {97, 0};
  last.at(9, 1).effect = 0xF, last.at(9, 1).param = 0x02;  // speed 2
  return song;
}

TEST(RenderApi, ASeekContinuesAsARenderFromTheStartWithItsFirstFramesDropped) {
  constexpr uint64_t HEARD = 30000;  // frames compared after each seek
  static const struct {
    const char* song;
    uint32_t flags;
    uint64_t frames;
  } cases[] = {
      {"seek", 0, 0},
      {"seek", 0, 1},
      {"seek", 0, 1023},
      {"seek", 0, 40000},   // inside the first pattern, after the tempo change
      {"seek", 0, 123457},  // inside the pattern loop
      {"seek", 0, 700000},  // a later pass of the looping song
      {"seek", FLAG_NO_LOOP, 250001},
      {"tune", FLAG_NO_LOOP, 92160 - 500},  // the last 500 frames, then silence
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> file = xmw::write(std::string(c.song) == "seek" ? seek_song() : xmplay_test::tune());
    std::vector<int16_t> whole = offline_samples(file, c.flags, c.frames + HEARD);
    std::vector<int16_t> expected(whole.begin() + static_cast<ptrdiff_t>(2 * std::min<uint64_t>(c.frames, whole.size() / 2)),
                                  whole.begin() + static_cast<ptrdiff_t>(std::min<size_t>(whole.size(), 2 * (c.frames + HEARD))));
    RenderPtr r = open(file, c.flags);
    // Frames rendered before the seek make no difference.
    std::vector<int16_t> before = render_in_chunks(r.get(), 777, 5000);
    player_render_seek_frames(r.get(), c.frames);
    PlayerPosition at{};
    player_render_position(r.get(), &at);
    EXPECT_EQ(at.frames, c.frames) << c.song << " at " << c.frames;
    std::vector<int16_t> got = render_in_chunks(r.get(), 1000, HEARD);
    got.resize(std::min(got.size(), expected.size()));
    ASSERT_EQ(got.size(), expected.size()) << c.song << " at " << c.frames;
    size_t first_difference = 0;
    while (first_difference < got.size() && got[first_difference] == expected[first_difference]) ++first_difference;
    EXPECT_EQ(first_difference, got.size()) << c.song << " sought to " << c.frames << ": frame "
                                            << first_difference / 2 << " differs";
  }
}

// A song whose state comes back only after many passes, and then with voices that never stand
// at the same place twice: a forward-looped drone (loop at frame 0, an odd length, a fine-tuned
// pitch under vibrato whose phase returns only every fourth pass) and a ping-pong drone gliding
// up an octave over the first 8 passes (tone portamento), both started in the first order and
// never again; notes started anew in every pass. Later passes play order 1, by a jump back (B01)
// or, `restarting`, by the restart position.
xmw::Song drone_song(bool restarting) {
  xmw::Song song;
  song.title = "drones";
  song.channels = 3;
  song.tempo = 3;
  song.orders = {0, 1};
  song.restart = restarting ? 1 : 0;
  xmw::Pattern& intro = song.patterns.emplace_back(8, 3);
  intro.at(0, 0) = {50, 1, 0, 0x10, 0x20};  // global volume 32
  intro.at(0, 1) = {40, 2};
  xmw::Pattern& repeated = song.patterns.emplace_back(12, 3);
  for (int row = 0; row < 12; ++row) repeated.at(row, 0) = {0, 0, 0, 0x4, 0x54};  // vibrato: 4 x 24 ticks a pass
  for (int row = 0; row < 12; row += 4) repeated.at(row, 2) = {static_cast<uint8_t>(60 + row), 3};
  repeated.at(0, 1) = {52, 0, 0, 0x3, 0x01};  // 4 period units a tick towards note 52
  for (int row = 1; row < 12; ++row) repeated.at(row, 1) = {0, 0, 0, 0x3, 0x00};
  if (!restarting) repeated.at(11, 1) = {0, 0, 0, 0xB, 0x01};
  xmw::Sample forward = xmw::Sample::pcm8(wave_values(37, 90, 37));
  forward.loop_type = 1, forward.loop_start = 0, forward.loop_length = 37, forward.finetune = 37;
  xmw::Sample pingpong = xmw::Sample::pcm16(wave_values(40, 9000, 13));
  pingpong.loop_type = 2, pingpong.loop_start = 5, pingpong.loop_length = 23, pingpong.finetune = -21;
  xmw::Sample notes = xmw::Sample::pcm8(wave_values(300, 60, 30));  // ends: no loop
  for (const xmw::Sample& sample : {forward, pingpong, notes}) song.instruments.emplace_back().samples = {sample};
  return song;
}

// A seek far into a song that repeats walks until the repeat shows, then skips whole repeats: what
// follows is still the render from the start with that many frames dropped.
TEST(RenderApi, AFarSeekSkipsWholeRepeatsAndStaysExact) {
  constexpr uint64_t HEARD = 40000;
  constexpr uint64_t PASS = 12 * 3 * 960;  // a later pass of drone_song
  static const struct {
    const char* name;
    xmw::Song (*song)();
    uint32_t flags;
    uint64_t frames;
  } cases[] = {
      {"drones, jumping back", [] { return drone_song(false); }, 0, 80 * PASS + 12345},
      {"drones, jumping back, FLAG_NO_LOOP", [] { return drone_song(false); }, FLAG_NO_LOOP, 100 * PASS + 77},
      {"drones, restarting", [] { return drone_song(true); }, 0, 70 * PASS + 5000},
      {"seek", seek_song, 0, 9000000},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> file = xmw::write(c.song());
    std::vector<int16_t> whole = offline_samples(file, c.flags, c.frames + HEARD);
    ASSERT_EQ(whole.size() / 2, (c.frames + HEARD + xm::BLOCK_FRAMES - 1) / xm::BLOCK_FRAMES * xm::BLOCK_FRAMES);
    std::vector<int16_t> expected(whole.begin() + static_cast<ptrdiff_t>(2 * c.frames),
                                  whole.begin() + static_cast<ptrdiff_t>(2 * (c.frames + HEARD)));
    RenderPtr r = open(file, c.flags);
    player_render_seek_frames(r.get(), c.frames);
    std::vector<int16_t> got = render_in_chunks(r.get(), 4000, HEARD);
    got.resize(std::min(got.size(), expected.size()));
    size_t first_difference = 0;
    while (first_difference < got.size() && got[first_difference] == expected[first_difference]) ++first_difference;
    EXPECT_EQ(first_difference, expected.size()) << c.name << ": frame " << first_difference / 2 << " differs";

    // The same seek, looked at inside: it skipped repeats rather than walked them.
    auto p = std::make_unique<xm::Player>();
    ASSERT_TRUE(xm::offline_open(*p, file.data(), static_cast<uint32_t>(file.size()), xm::SRC_MEMORY | c.flags));
    xm::seek_learn_pass(*p, xm::measure_pass(p->module));
    xm::seek_song(*p, c.frames);
    EXPECT_NE(p->repeat.skipped_frames, 0u) << c.name << ": no repeat skipped";
    xm::offline_close(*p);
  }
}

// The largest seeks return (CTest's time-out catches one that would not): a song that repeats
// stands at the frame asked for, one that stops has stopped.
TEST(RenderApi, TheFarthestSeeksReturn) {
  static const struct {
    const char* name;
    xmw::Song (*song)();
    uint32_t flags;
    uint32_t rate;
    bool stops;
  } cases[] = {
      {"jumps back", [] { return drone_song(false); }, 0, 48000, false},
      {"jumps back, FLAG_NO_LOOP", [] { return drone_song(false); }, FLAG_NO_LOOP, 192000, false},
      {"jumps back, FLAG_ONE_PASS", [] { return drone_song(false); }, FLAG_ONE_PASS, 48000, true},
      {"restarts", [] { return drone_song(true); }, 0, 192000, false},
      {"ends, FLAG_NO_LOOP", [] { return drone_song(true); }, FLAG_NO_LOOP, 8000, true},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> file = xmw::write(c.song());
    const bool stops = c.stops;
    for (uint64_t frames : {uint64_t{UINT32_MAX} * c.rate / 1000, UINT64_MAX}) {
      RenderPtr r = open(file, c.flags);
      ASSERT_EQ(player_render_set_rate(r.get(), c.rate), 1);
      if (frames == UINT64_MAX) {
        player_render_seek_frames(r.get(), frames);
      } else {
        player_render_seek_ms(r.get(), UINT32_MAX);
      }
      PlayerPosition at{};
      player_render_position(r.get(), &at);
      EXPECT_EQ(at.frames, stops ? 0 : frames) << c.name << " at " << frames;
      EXPECT_EQ(at.playing, stops ? 0u : 1u) << c.name << " at " << frames;
      // (Frame UINT64_MAX is the last the position can count: nothing follows it.)
      int16_t some[2 * 100];
      if (frames != UINT64_MAX) {
        EXPECT_EQ(player_render_frames(r.get(), some, 100), stops ? 0u : 100u) << c.name << " at " << frames;
      }
    }
  }
}

TEST(RenderApi, ThePositionCountsTheFramesOfARenderFromTheStart) {
  // 4 orders of 16 rows at speed 3, 125 BPM: a row lasts 2,880 frames, an
  // order 46,080, so order k starts at frame 46,080 k of a render.
  std::vector<uint8_t> file = xmw::write(xmplay_test::steady_song(4, 16, 1, 3, 125));
  constexpr uint64_t ROW = 2880, ORDER = 16 * ROW;
  static const struct {
    const char* name;
    uint64_t before;     // frames rendered first
    int jump;            // then a jump to this order (-1: none)
    int64_t seek;        // or a seek to this frame (-1: none)
    uint64_t after;      // frames rendered then
    uint64_t frames;     // the position expected
    uint32_t order, row;
  } cases[] = {
      {"from the start", 0, -1, -1, 5000, 5000, 0, 1},
      {"mid-block", 0, -1, -1, 1000 + 2 * ROW, 1000 + 2 * ROW, 0, 2},
      {"start order", 0, 2, -1, 0, 2 * ORDER, 2, 0},
      {"start order, then played", 0, 2, -1, 7000, 2 * ORDER + 7000, 2, 2},
      // Taken at the row start after frame 10,000 (4 rows in: 11,520).
      {"order jump", 10000, 3, -1, 10000, 3 * ORDER + 20000 - 4 * ROW, 3, 2},
      {"seek", 3000, -1, ORDER + 100, 6000, ORDER + 6100, 1, 2},
      {"seek back", 100000, -1, 50, 0, 50, 0, 0},
      {"seek past the end", 0, -1, 4 * ORDER + 9, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    RenderPtr r = open(file, FLAG_NO_LOOP);
    // Exactly as many frames as asked, in one call.
    if (c.before > 0) render_in_chunks(r.get(), static_cast<uint32_t>(c.before), c.before);
    if (c.jump >= 0) player_render_jump_to_order(r.get(), static_cast<uint32_t>(c.jump));
    if (c.seek >= 0) player_render_seek_frames(r.get(), static_cast<uint64_t>(c.seek));
    if (c.after > 0) render_in_chunks(r.get(), static_cast<uint32_t>(c.after), c.after);
    PlayerPosition at{};
    player_render_position(r.get(), &at);
    EXPECT_EQ(at.frames, c.frames) << c.name;
    EXPECT_EQ(at.ms, c.frames / 48) << c.name;
    EXPECT_EQ(at.order, c.order) << c.name;
    EXPECT_EQ(at.row, c.row) << c.name;
    EXPECT_EQ(at.playing, c.frames > 0 || c.seek < 0 ? 1u : 0u) << c.name;
  }
}

}  // namespace
