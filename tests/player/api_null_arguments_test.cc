// Every call of xmplayer.h and xmplayer_render.h with each of its pointers NULL in turn, while a
// song plays: nothing crashes, nothing is written, results say "nothing", and neither the song
// playing nor the render passed beside the NULL is disturbed.
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "tests/player/api_fixture.h"
#include "xmplayer_render.h"

namespace api_test {
namespace {

// What a call gave back, as one number: its result, or for text whether it is "" (0) or not (1).
using Call = std::function<intptr_t()>;

// NULL counts as 1, the same as a non-empty text, so a row expecting 0 also fails when a call
// returns NULL in place of "".
intptr_t text(const char* s) { return s != nullptr && s[0] == '\0' ? 0 : 1; }
// Turns a returned pointer into a row's result: NULL becomes 0, which is what the rows using this
// expect.
intptr_t address(const void* p) { return reinterpret_cast<intptr_t>(p); }

template <typename T>
bool all_zero(const T& record) {
  // The comparison goes over raw bytes, padding included: a record that keeps any of its 0xFF
  // fill, even between fields, does not count as zero.
  static const T zero{};
  return std::memcmp(&record, &zero, sizeof record) == 0;
}

// For the lengths of a NULL render: RENDER_SONG_TOO_LONG, and every other field zero (0), or not (1).
intptr_t too_long_and_zero(int (*measure)(PlayerRender*, PlayerSongLength*), PlayerSongLength& length) {
  // Filled with ones so that a field the call leaves alone differs from the expected record.
  std::memset(&length, 0xFF, sizeof length);
  int ending = measure(nullptr, &length);
  PlayerSongLength expected{};
  expected.ending = RENDER_SONG_TOO_LONG;
  // The ending must be reported twice, as the return value and inside the record; either one wrong
  // gives 1, and the rows expect 0.
  return ending == RENDER_SONG_TOO_LONG && std::memcmp(&length, &expected, sizeof length) == 0 ? 0 : 1;
}

// The render's next frames, for telling that it still stands where it stood.
std::vector<int16_t> next_frames(PlayerRender* r, uint32_t count) {
  // A frame is two samples, left and right, so 20000 frames need room for 40000. The count is
  // widened before the multiplication to keep the product from wrapping in 32 bits where size_t is
  // wider.
  std::vector<int16_t> out(2 * size_t{count});
  // The buffer has its full size while the render writes into it and is cut afterwards to the
  // frames delivered. Two results therefore compare equal only if their lengths agree as well.
  out.resize(2 * size_t{player_render_frames(r, out.data(), count)});
  return out;
}

TEST_F(PlayerApiTest, EveryCallIsHarmlessWithEachPointerNull) {
  const std::vector<uint8_t> file = tone_song({});
  const auto size = static_cast<uint32_t>(file.size());
  // This render is passed beside the NULL pointers in the rows and must still stand at its first
  // frame when they are done. A NULL message with size 0 asks for no error text.
  PlayerRender* r = player_render_open(file.data(), size, SRC_MEMORY | FLAG_NO_LOOP, nullptr, 0);
  ASSERT_NE(r, nullptr);
  // Played without FLAG_NO_LOOP, so the song does not run out while the rows are working; the
  // position row further down needs it to be playing still.
  ASSERT_NE(play(file), nullptr) << player_last_error();

  // Results the calls with a NULL render must leave zero: filled with ones first.
  PlayerSongLength length;
  PlayerSongInfo info;
  PlayerSongNames names;
  PlayerInstrumentInfo instrument;
  PlayerSampleInfo sample;
  PlayerPosition position;
  PlayerError error;
  // A plain number goes through with_ones and all_zero just as the records do.
  uint64_t frames = 0;
  // Room for the 100 stereo frames that the call with a NULL render asks for.
  int16_t buffer[2 * 100];
  char message[PLAYER_ERROR_BYTES];
  // Wraps a call so that its record is checked along with its result. The record is captured by
  // reference and has to outlive the table; the call is copied, because the one written in a row
  // is a temporary that is gone once the table is built.
  auto with_ones = [](auto& record, const Call& call) {
    return [&record, call] {
      // The fill happens when the row runs, not when the table is built, so earlier rows that used
      // the same record cannot have left it zero.
      std::memset(&record, 0xFF, sizeof record);
      intptr_t result = call();
      // The call's own result passes through only if the record was cleared; otherwise the
      // replacement makes a row expecting 0 fail under its own name.
      return all_zero(record) ? result : static_cast<intptr_t>(-999);  // -999: a result left unzeroed
    };
  };

  // Not static, unlike the tables in other tests: the rows refer to locals of this run, such as r
  // and the records, which a second run of the test would have anew.
  const struct {
    const char* call;
    // A call that returns nothing is written with ", 0" after it, so its row passes once the call
    // comes back.
    Call run;
    intptr_t result;
  } cases[] = {
      // xmplayer_render.h: the render, then each result pointer.
      {"player_render_open(NULL, size, SRC_MEMORY, ...)",
       [&] { return address(player_render_open(nullptr, size, SRC_MEMORY, message, sizeof message)); }, 0},
      {"player_render_open(NULL, 0, SRC_FILE, ...)",
       [&] { return address(player_render_open(nullptr, 0, SRC_FILE, message, sizeof message)); }, 0},
      {"player_render_open(NULL, 0, SRC_RESOURCE, ...)",
       [&] { return address(player_render_open(nullptr, 0, 0, message, sizeof message)); }, 0},
      {"player_render_open(NULL, ..., NULL, 128)",
       [&] { return address(player_render_open(nullptr, size, SRC_MEMORY, nullptr, PLAYER_ERROR_BYTES)); }, 0},
      {"player_render_open(song, ..., NULL, 128)",
       [&] {
         // A valid song must open although the message pointer is NULL and its size claims 128
         // bytes; the size alone must not lead to a write. The expected result is therefore 1.
         PlayerRender* other = player_render_open(file.data(), size, SRC_MEMORY, nullptr, PLAYER_ERROR_BYTES);
         player_render_close(other);
         return static_cast<intptr_t>(other != nullptr);
       },
       1},
      {"player_render_open_with_error(NULL, ..., &error)",
       [&] {
         PlayerRender* none = player_render_open_with_error(nullptr, size, SRC_MEMORY, &error);
         // Here 0 means that all three hold: no render, an error kind other than PLAYER_OK, and a
         // text that says something.
         return none == nullptr && error.kind != PLAYER_OK && error.text[0] != '\0' ? 0 : 1;
       },
       0},
      {"player_render_open_with_error(NULL, ..., NULL)",
       [&] { return address(player_render_open_with_error(nullptr, size, SRC_MEMORY, nullptr)); }, 0},
      {"player_render_open_with_error(song, ..., NULL)",
       [&] {
         // Leaving out the error record must not keep a good song from opening, so this row also
         // expects 1.
         PlayerRender* other = player_render_open_with_error(file.data(), size, SRC_MEMORY, nullptr);
         player_render_close(other);
         return static_cast<intptr_t>(other != nullptr);
       },
       1},
      {"player_render_warning(NULL)", [] { return text(player_render_warning(nullptr)); }, 0},
      {"player_render_format(NULL)", [] { return text(player_render_format(nullptr)); }, 0},
      {"player_render_length(NULL, &length)", [&] { return too_long_and_zero(player_render_length, length); }, 0},
      {"player_render_length(r, NULL)", [&] { return player_render_length(r, nullptr); }, RENDER_SONG_ENDS},
      {"player_render_close(NULL)", [] { return player_render_close(nullptr), 0; }, 0},
      {"player_render_info(NULL, &info)", with_ones(info, [&] { return player_render_info(nullptr, &info), 0; }), 0},
      {"player_render_info(r, NULL)", [&] { return player_render_info(r, nullptr), 0; }, 0},
      {"player_render_names(NULL, &names)", with_ones(names, [&] { return player_render_names(nullptr, &names), 0; }),
       0},
      {"player_render_names(r, NULL)", [&] { return player_render_names(r, nullptr), 0; }, 0},
      {"player_render_instrument(NULL, 1, &info)",
       with_ones(instrument, [&] { return static_cast<intptr_t>(player_render_instrument(nullptr, 1, &instrument)); }), 0},
      {"player_render_instrument(r, 1, NULL)", [&] { return player_render_instrument(r, 1, nullptr); }, 0},
      {"player_render_sample(NULL, 1, 1, &info)",
       with_ones(sample, [&] { return static_cast<intptr_t>(player_render_sample(nullptr, 1, 1, &sample)); }), 0},
      {"player_render_sample(r, 1, 1, NULL)", [&] { return player_render_sample(r, 1, 1, nullptr); }, 0},
      {"player_render_set_volume(NULL, 3)", [] { return player_render_set_volume(nullptr, 3), 0; }, 0},
      {"player_render_set_muted_channels(NULL, 1)",
       [] { return player_render_set_muted_channels(nullptr, 1), static_cast<intptr_t>(0); }, 0},
      {"player_render_muted_channels(NULL)", [] { return intptr_t(player_render_muted_channels(nullptr)); }, 0},
      {"player_render_set_rate(NULL, 44100)", [] { return player_render_set_rate(nullptr, 44100); }, 0},
      {"player_render_rate(NULL)", [] { return static_cast<intptr_t>(player_render_rate(nullptr)); }, 0},
      {"player_render_jump_to_order(NULL, 1)", [] { return player_render_jump_to_order(nullptr, 1), 0; }, 0},
      {"player_render_frames(NULL, frames, 100)", [&] { return static_cast<intptr_t>(player_render_frames(nullptr, buffer, 100)); },
       0},
      {"player_render_frames(r, NULL, 100)", [&] { return static_cast<intptr_t>(player_render_frames(r, nullptr, 100)); }, 0},
      {"player_render_measure_pass(NULL, &length)",
       [&] { return too_long_and_zero(player_render_measure_pass, length); }, 0},
      {"player_render_measure_pass(r, NULL)", [&] { return player_render_measure_pass(r, nullptr); },
       RENDER_SONG_ENDS},
      {"player_render_measure_pass(NULL, NULL)", [] { return player_render_measure_pass(nullptr, nullptr); },
       RENDER_SONG_TOO_LONG},
      {"player_render_position(NULL, &position)",
       with_ones(position, [&] { return player_render_position(nullptr, &position), 0; }), 0},
      {"player_render_position(r, NULL)", [&] { return player_render_position(r, nullptr), 0; }, 0},
      {"player_render_position(NULL, NULL)", [] { return player_render_position(nullptr, nullptr), 0; }, 0},
      {"player_render_seek_frames(NULL, 5)", [] { return player_render_seek_frames(nullptr, 5), 0; }, 0},
      {"player_render_seek_ms(NULL, 0)", [] { return player_render_seek_ms(nullptr, 0), 0; }, 0},
      {"player_render_seek_ms(NULL, UINT32_MAX)", [] { return player_render_seek_ms(nullptr, UINT32_MAX), 0; }, 0},
      {"player_render_measure(NULL, 1, 100, &frames)",
       with_ones(frames, [&] { return static_cast<intptr_t>(player_render_measure(nullptr, 1, 100, &frames)); }),
       RENDER_SONG_OVER_LIMIT},
      {"player_render_measure(r, 1, max, NULL)", [&] { return player_render_measure(r, 1, UINT64_MAX, nullptr); },
       RENDER_SONG_ENDS},

      // xmplayer.h, while the song plays: the read-outs into NULL. (The other calls take no pointer.)
      {"player_position(NULL)", [] { return player_position(nullptr), 0; }, 0},
      {"player_title(NULL)", [] { return address(player_title(nullptr)); }, 0},
      {"player_title_wide(NULL)", [] { return address(player_title_wide(nullptr)); }, 0},
      {"player_position(&position) while the song plays",
       [&] { return player_position(&position), static_cast<intptr_t>(position.playing); }, 1},
      // A NULL source stops the song, whatever the source kind; last: nothing plays after them.
      {"player_play_from_order(NULL, ..., SRC_FILE)",
       [] { return address(player_play_from_order(nullptr, 0, SRC_FILE, 1, UINT64_MAX)); }, 0},
      {"player_play_to(NULL, ..., SRC_RESOURCE)", [] { return address(player_play_to(nullptr, 0, 0, 1000)); }, 0},
      {"player_play(NULL, 0, SRC_MEMORY)", [] { return address(player_play(nullptr, 0, SRC_MEMORY)); }, 0},
      {"player_last_error() after a NULL source", [] { return text(player_last_error()); }, 0},
      {"player_position(NULL) with nothing playing", [] { return player_position(nullptr), 0; }, 0},
  };

  // Opened from the same bytes with the same flags as r, but touched by no row: it marks where an
  // undisturbed render stands.
  PlayerRender* fresh = player_render_open(file.data(), size, SRC_MEMORY | FLAG_NO_LOOP, nullptr, 0);
  // The order of the rows matters. The position row that expects a playing song comes before those
  // with a NULL source, which stop it, and the error text is read after them.
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.result) << c.call;
  // Had a row moved r by, say, 100 frames, its first frame here would be the 101st of the fresh
  // render and the two would differ.
  EXPECT_EQ(next_frames(r, 20000), next_frames(fresh, 20000)) << "the render has not moved";
  PlayerPosition idle{};
  // Set to 1 so that the call has something to clear: a player_position that wrote nothing would
  // leave it and fail the check below.
  idle.playing = 1;
  player_position(&idle);
  EXPECT_TRUE(all_zero(idle)) << "the song has stopped";
  // Both renders belong to the test and are closed here; the fixture's teardown only stops the
  // player's song.
  player_render_close(fresh);
  player_render_close(r);
}

}  // namespace
}  // namespace api_test
