// The mixer: contributions, gain ramps, loop boundaries, the zero step, the
// exact frames-to-boundary count, and the run loops against each other.
#include "player/voice/mixer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "player/voice/mix_run.h"
#include "tests/player/voice_fixture.h"

namespace {

using xm_test::make_sample;
using xm_test::ONE;
using xm_test::play;
using xm_test::position_of;
using xm_test::VoiceSong;

TEST(MixerTest, ContributionOfOneFrame) {
  static const struct {
    const char* label;
    int16_t s0, s1;
    uint32_t frac;
    int32_t target_left, target_right;
    int64_t left, right;
  } cases[] = {
      {"1000 at gains 127 x 128", 1000, 1000, 0, 127, 127, 8128000, 8128000},
      {"midpoint of 0 and 1000, scaled by 64", 0, 1000, 1u << 31, 1, 0, 32000, 0},
      {"quarter of the way down", 1000, 0, 1u << 30, 1, 1, 48000, 48000},
      {"negative sample", -1000, -1000, 0, 127, 0, -8128000, 0},
      {"full-scale negative", -32768, -32768, 0, 127, 127, -266338304, -266338304},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    VoiceSong song;
    auto s = make_sample({c.s0, c.s1, c.s1, c.s1});
    play(song.voices[0], s->sample, c.frac, ONE, c.target_left, c.target_right);
    song.mix(0, 1);
    EXPECT_EQ(song.left(0), c.left);
    EXPECT_EQ(song.right(0), c.right);
  }
}

TEST(MixerTest, NegativeProductsRoundTowardZeroAtOddMultiplesOf64) {
  // x = 64 * s0 against a gain of 1..4 (1/128 units): g = +-64, 128, 192, 256.
  static const struct {
    int16_t s0;
    int32_t gain;
    int64_t contribution;
  } cases[] = {
      {-1, 1, 0},  {-1, 2, -1}, {-1, 3, -1}, {-1, 4, -2},
      {1, 1, 0},   {1, 2, 1},   {1, 3, 1},   {1, 4, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "sample " << c.s0 << " gain " << c.gain);
    VoiceSong song;
    auto s = make_sample({c.s0, c.s0});
    xm::Voice& v = song.voices[0];
    play(v, s->sample, 0, ONE, 0, 0);
    v.gain_left = c.gain;  // a remainder below one gain unit: a ramp starts, after this frame
    song.mix(0, 1);
    EXPECT_EQ(song.left(0), c.contribution);
  }
}

TEST(MixerTest, SteadyVoiceAddsTheSameToEveryFrame) {
  VoiceSong song;
  auto s = make_sample(std::vector<int16_t>(300, 1000));
  play(song.voices[0], s->sample, 0, ONE, 127, 127);
  song.mix(3, 257);
  for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(song.left(j), 0) << "frame " << j;
  for (uint32_t j = 3; j < 260; ++j) {
    ASSERT_EQ(song.left(j), 8128000) << "frame " << j;
    ASSERT_EQ(song.right(j), 8128000) << "frame " << j;
  }
  EXPECT_EQ(song.left(260), 0);
}

// The block's sums are 32-bit until a stretch of frames comes whose voices,
// by their gains and their samples' peaks, could take a sum past 32 bits;
// from there on they are 64-bit, the stretches before kept.
TEST(MixerTest, SumsStayExactWhereTheyCouldLeave32Bits) {
  constexpr int64_t FULL_SCALE = -266338304;  // -32768 at gains 127 x 128
  static const struct {
    const char* label;
    int16_t value;
    bool peak_measured;
    uint32_t first_channels, later_channels;  // playing in frames 0-49, and in frames 50-99
    bool panned_apart;  // every other channel hard left, the others hard right
    int64_t left_before, right_after;
    bool wide;
  } cases[] = {
      {"two full-scale voices fit", -32768, true, 2, 2, false, 2 * FULL_SCALE, 2 * FULL_SCALE, false},
      {"nine do not", -32768, true, 9, 9, false, 9 * FULL_SCALE, 9 * FULL_SCALE, true},
      {"eight joining one", -32768, true, 1, 9, false, FULL_SCALE, 9 * FULL_SCALE, true},
      {"nine panned apart fit on each side", -32768, true, 9, 9, true, 5 * FULL_SCALE, 4 * FULL_SCALE, false},
      {"nine quiet voices fit by their peak", -1000, true, 9, 9, false, -9 * 8128000, -9 * 8128000, false},
      {"an unmeasured peak counts as full scale", -1000, false, 9, 9, false, -9 * 8128000, -9 * 8128000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    VoiceSong song(9);
    auto s = make_sample(std::vector<int16_t>(200, c.value));
    s->sample.peak = c.peak_measured ? static_cast<uint16_t>(-c.value) : 0;
    auto start = [&](uint32_t k) {
      const bool left_only = c.panned_apart && k % 2 == 0, right_only = c.panned_apart && k % 2 == 1;
      play(song.voices[2 * k], s->sample, 0, ONE, right_only ? 0 : 127, left_only ? 0 : 127);
    };
    for (uint32_t k = 0; k < c.first_channels; ++k) start(k);
    song.mix(0, 50);
    for (uint32_t k = c.first_channels; k < c.later_channels; ++k) start(k);
    song.mix(50, 50);
    EXPECT_EQ(song.acc->wide, c.wide);
    for (uint32_t j : {0u, 49u}) EXPECT_EQ(song.left(j), c.left_before) << "frame " << j;
    for (uint32_t j : {50u, 99u}) EXPECT_EQ(song.right(j), c.right_after) << "frame " << j;
  }
}

TEST(MixerTest, NoteStartFadesInOver128Frames) {
  VoiceSong song;
  auto s = make_sample(std::vector<int16_t>(1000, 1000));
  xm::Voice& v = song.voices[0];
  play(v, s->sample, 0, ONE, 127, 64);
  v.gain_left = v.gain_right = 0;  // as a trigger leaves it
  song.mix(0, 200);
  static const struct {
    uint32_t frame;
    int64_t left, right;
  } cases[] = {
      {0, 0, 0}, {1, 63500, 32000}, {127, 127 * 63500, 127 * 32000},
      {128, 8128000, 4096000}, {199, 8128000, 4096000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(song.left(c.frame), c.left) << "frame " << c.frame;
    EXPECT_EQ(song.right(c.frame), c.right) << "frame " << c.frame;
  }
  EXPECT_EQ(v.gain_left, 127 * 128);
  EXPECT_EQ(v.gain_right, 64 * 128);
  EXPECT_EQ(v.ramp_frames, 0);
  EXPECT_EQ(v.inc_left, 0);
}

TEST(MixerTest, TargetsChangedMidRampStartANewRampFromTheCurrentGains) {
  VoiceSong song;
  auto s = make_sample(std::vector<int16_t>(1000, 1000));
  xm::Voice& v = song.voices[0];
  play(v, s->sample, 0, ONE, 127, 0);
  v.gain_left = 0;
  song.mix(0, 64);
  EXPECT_EQ(v.gain_left, 64 * 127);
  EXPECT_EQ(v.ramp_frames, 64);
  v.target_left = 0;  // a hand-over: fade out
  song.mix(64, 100);
  EXPECT_EQ(v.ramp_frames, 28);
  EXPECT_EQ(v.inc_left, -64);  // (0 - 8128) >> 7 rounds down
  song.mix(164, 100);
  // The rounded-down increments leave a gain just below zero, and it keeps sounding.
  EXPECT_EQ(v.gain_left, 8128 - 128 * 64);
  EXPECT_EQ(v.ramp_frames, 0);
  EXPECT_EQ(song.left(263), -32000);
}

TEST(MixerTest, NonLoopingSampleStopsAtItsEnd) {
  VoiceSong song;
  auto s = make_sample(std::vector<int16_t>(100, 1000));
  xm::Voice& v = song.voices[0];
  play(v, s->sample, 0, ONE / 2, 127, 127);
  song.mix(0, 300);
  EXPECT_EQ(v.sample, nullptr);
  EXPECT_EQ(v.position, 0u);
  EXPECT_EQ(v.position_frac, 0u);
  EXPECT_EQ(song.left(198), 8128000);
  EXPECT_EQ(song.left(199), 4064000);  // halfway to the zero guard value
  for (uint32_t j = 200; j < 300; ++j) ASSERT_EQ(song.left(j), 0) << "frame " << j;
}

TEST(MixerTest, ZeroLengthSampleStopsWithoutOutput) {
  VoiceSong song;
  xm::Voice& v = song.voices[0];
  play(v, song.m.empty_sample, 0, 0, 127, 127);
  song.mix(0, 16);
  EXPECT_EQ(v.sample, nullptr);
  for (uint32_t j = 0; j < 16; ++j) EXPECT_EQ(song.left(j), 0) << "frame " << j;
}

TEST(MixerTest, PositionBeyondTheEndMixesNothingAndChangesNothing) {
  VoiceSong song;
  auto s = make_sample(std::vector<int16_t>(10, 1000));
  xm::Voice& v = song.voices[0];
  play(v, s->sample, 12 * ONE, 0, 127, 127);  // a start offset past a shorter sample
  v.gain_left = 0;
  song.mix(0, 16);
  EXPECT_EQ(v.sample, &s->sample);
  EXPECT_EQ(position_of(v), 12 * ONE);
  EXPECT_EQ(v.step_frac, 0u);
  EXPECT_EQ(v.gain_left, 0);
  EXPECT_EQ(v.ramp_frames, 0);
  EXPECT_EQ(song.left(0), 0);
}

TEST(MixerTest, ZeroStepPlaysAtAbout40Hz) {
  VoiceSong song;
  auto s = make_sample(std::vector<int16_t>(10, 1000));
  xm::Voice& v = song.voices[0];
  play(v, s->sample, 0, 0, 127, 127);
  song.mix(0, 100);
  EXPECT_EQ(v.step_int, 0u);
  EXPECT_EQ(v.step_frac, 3579136u);
  EXPECT_EQ(position_of(v), 100u * 3579136u);
  EXPECT_EQ(song.left(99), 8128000);
}

TEST(MixerTest, LoopBoundaries) {
  static const struct {
    const char* label;
    uint8_t loop_type;
    uint32_t loop_start, loop_length;
    uint64_t position, step;
    uint8_t backward;
    uint64_t next_position;
    uint8_t next_backward;
  } cases[] = {
      {"forward from 29 by 3", xm::LOOP_FORWARD, 10, 20, 29 * ONE, 3 * ONE, 0, 12 * ONE, 0},
      {"forward onto the loop end", xm::LOOP_FORWARD, 10, 20, 29 * ONE, ONE, 0, 10 * ONE, 0},
      {"forward keeps the fraction", xm::LOOP_FORWARD, 10, 20, 29 * ONE, ONE + 5, 0, 10 * ONE + 5, 0},
      {"ping-pong turns at 30.5", xm::LOOP_PINGPONG, 10, 20, 29 * ONE + 3 * ONE / 4, 3 * ONE / 4, 0,
       29 * ONE + ONE / 2, 1},
      {"ping-pong turns at the start", xm::LOOP_PINGPONG, 10, 20, 10 * ONE + ONE / 4, ONE / 2, 1,
       10 * ONE + ONE / 4, 0},
      {"ping-pong, loop of 1, step 5", xm::LOOP_PINGPONG, 10, 1, 10 * ONE, 5 * ONE, 0, 11 * ONE, 1},
      {"ping-pong, loop of 1 at frame 0, step 5", xm::LOOP_PINGPONG, 0, 1, 0, 5 * ONE, 0, ONE, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    VoiceSong song;
    std::vector<int16_t> frames(40);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>(100 * i);
    auto s = make_sample(frames, c.loop_type, c.loop_start, c.loop_length);
    xm::Voice& v = song.voices[0];
    play(v, s->sample, c.position, c.step, 127, 127);
    v.backward = c.backward;
    song.mix(0, 1);
    EXPECT_EQ(position_of(v), c.next_position);
    EXPECT_EQ(v.backward, c.next_backward);
    EXPECT_EQ(v.sample, &s->sample);
  }
}

TEST(MixerTest, PingPongLoopShorterThanTheStepStaysInsideIt) {
  // Loop 10..11 at step 5: every mixed frame reads frame 10 or its guard copy
  // (700) at a whole position, never the 9999s around them.
  VoiceSong song;
  std::vector<int16_t> frames(20, 9999);
  frames[10] = 700;
  auto s = make_sample(frames, xm::LOOP_PINGPONG, 10, 1);
  s->data[12] = 9999;
  xm::Voice& v = song.voices[0];
  play(v, s->sample, 10 * ONE, 5 * ONE, 1, 0);
  song.mix(0, 64);
  for (uint32_t j = 0; j < 64; ++j) ASSERT_EQ(song.left(j), 64 * 700) << "frame " << j;
  EXPECT_GE(v.position, 10u);
  EXPECT_LE(v.position, 11u);
}

TEST(MixerTest, BackwardApproachToALoopStartAtFrameZero) {
  // Counts taken from operands cut to 27 fractional bits come out one frame too
  // many (mixing at position -1, before the data) or one too few (turning short
  // of the boundary and leaving the voice stuck beyond it). The count is exact.
  static const struct {
    const char* label;
    uint64_t position, step;
    uint32_t frames_to_boundary;
  } cases[] = {
      {"tiny step, the cut count is one too many", 100 * 89478 - 1, 89478, 100},
      {"step 1.0, the cut count is one too few: it would turn 5/2^32 short of frame 0", 3 * ONE + 5, ONE, 4},
      {"step 3.0 from just past 2", 2 * ONE + 1, 3 * ONE, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    VoiceSong song;
    auto s = make_sample(std::vector<int16_t>(8, 1000), xm::LOOP_PINGPONG, 0, 8);
    xm::Voice& v = song.voices[0];
    play(v, s->sample, c.position, c.step, 127, 0);
    v.backward = 1;
    // Ending the block exactly on the last frame before the boundary.
    song.mix(0, c.frames_to_boundary);
    EXPECT_EQ(v.backward, 0);
    EXPECT_EQ(position_of(v), c.frames_to_boundary * c.step - c.position);
    for (uint32_t j = 0; j < c.frames_to_boundary; ++j) ASSERT_EQ(song.left(j), 8128000) << "frame " << j;
    // It keeps playing forward.
    song.mix(c.frames_to_boundary, 1);
    EXPECT_EQ(song.left(c.frames_to_boundary), 8128000);
    EXPECT_EQ(position_of(v), (c.frames_to_boundary + 1) * c.step - c.position);
  }
}

// A position less than 2^-27 frames before a boundary is handled as on it,
// without a frame mixed. At a loop start at frame 0, turning from there would
// leave the position before the data; in a one-frame loop at frame 0, the
// wrap would leave it unchanged and the voice would never move again.
TEST(MixerTest, TurnsJustShortOfABoundaryAtFrameZero) {
  static const struct {
    const char* label;
    uint8_t loop_type;
    uint32_t loop_length;
    uint64_t position;
    uint8_t backward;
  } cases[] = {
      {"ping-pong, backward onto the loop start", xm::LOOP_PINGPONG, 8, 5, 1},
      {"forward loop of one frame", xm::LOOP_FORWARD, 1, ONE - 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    VoiceSong song;
    auto s = make_sample({1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000}, c.loop_type, 0, c.loop_length);
    xm::Voice& v = song.voices[0];
    play(v, s->sample, c.position, ONE, 1, 0);
    v.backward = c.backward;
    song.mix(0, 3);
    // It plays on from frame 0 exactly.
    EXPECT_EQ(v.backward, 0);
    const bool one_frame = c.loop_length == 1;
    EXPECT_EQ(position_of(v), one_frame ? 0 : 3 * ONE);
    for (uint32_t j = 0; j < 3; ++j) {
      EXPECT_EQ(song.left(j), 64 * (one_frame ? 1000 : 1000 * (j + 1))) << "frame " << j;
    }
  }
}

// The same, met at every turn of a loop crossed every frame (mixed frame by frame there): each
// turn lands 5/2^32 frames short of the end of a one-frame loop at frame 0, which counts as on it,
// so every frame plays frame 0 exactly, never a mix of frames 0 and 1.
TEST(MixerTest, EveryTurnOfAOneFrameLoopJustShortOfItsEnd) {
  VoiceSong song;
  auto s = make_sample({1000, 2000, 3000}, xm::LOOP_FORWARD, 0, 1);
  xm::Voice& v = song.voices[0];
  play(v, s->sample, 0, 2 * ONE - 5, 1, 0);
  song.mix(0, 50);
  for (uint32_t j = 0; j < 50; ++j) ASSERT_EQ(song.left(j), 64 * 1000) << "frame " << j;
  EXPECT_EQ(position_of(v), ONE - 5);
}

TEST(MixerTest, HandedOverVoiceFadesOutThenMovesOnSilently) {
  VoiceSong song;
  auto s = make_sample(std::vector<int16_t>(100, 1000), xm::LOOP_FORWARD, 0, 100);
  xm::Voice& v = song.voices[1];
  play(v, s->sample, 0, ONE + ONE / 4, 127, 127);
  v.target_left = v.target_right = 0;
  song.mix(0, 1000);
  EXPECT_EQ(song.left(0), 8128000);
  EXPECT_EQ(song.left(127), 63500);  // one gain step of 127/128 left
  for (uint32_t j = 128; j < 1000; ++j) ASSERT_EQ(song.left(j), 0) << "frame " << j;
  EXPECT_EQ(v.gain_left, 0);
  EXPECT_EQ(v.sample, &s->sample);
  EXPECT_EQ(position_of(v), (1250 % 100) * ONE);  // 1000 frames at 1.25, looped
}

// Mixing in one call or in many short ones gives the same sums and state.
TEST(MixerTest, SplittingTheFramesChangesNothing) {
  static const uint32_t kSplits[][6] = {{1024}, {1, 2, 3, 5, 8, 1005}, {127, 1, 128, 300, 400, 68}};
  std::vector<std::vector<int64_t>> results;
  std::vector<xm::Voice> ends;
  std::vector<int16_t> frames(200);
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>((i * 7919) % 60000 - 30000);
  auto pingpong = make_sample(frames, xm::LOOP_PINGPONG, 50, 37);
  auto forward = make_sample(frames, xm::LOOP_FORWARD, 3, 11);
  auto once = make_sample(frames);
  // Loops crossed every few frames, mixed frame by frame.
  auto short_pingpong = make_sample(frames, xm::LOOP_PINGPONG, 5, 2);
  auto short_forward = make_sample(frames, xm::LOOP_FORWARD, 0, 3);
  for (const auto& split : kSplits) {
    VoiceSong song(3);
    play(song.voices[0], pingpong->sample, 7 * ONE + 12345, 3 * ONE + 987654321, 90, 13);
    song.voices[0].gain_left = 0;
    play(song.voices[1], forward->sample, 4 * ONE, ONE / 3, 127, 127);
    song.voices[1].target_right = 0;
    play(song.voices[2], once->sample, 0, ONE / 4 + 99, 50, 60);  // ends within the block
    song.voices[2].backward = 0;
    play(song.voices[3], short_pingpong->sample, 6 * ONE + 777, 7 * ONE + 123456789, 100, 20);
    song.voices[3].gain_right = 0;
    play(song.voices[4], short_forward->sample, ONE, ONE / 2 + 3, 30, 127);
    uint32_t first = 0;
    for (uint32_t n : split) {
      if (n == 0) break;
      song.mix(first, n);
      first += n;
    }
    std::vector<int64_t> sums;
    for (uint32_t j = 0; j < xm::BLOCK_FRAMES; ++j) {
      sums.push_back(song.left(j));
      sums.push_back(song.right(j));
    }
    results.push_back(sums);
    ends.insert(ends.end(), {song.voices[0], song.voices[3], song.voices[4]});
  }
  for (size_t i = 1; i < results.size(); ++i) {
    EXPECT_EQ(results[i], results[0]) << "split " << i;
    for (size_t k = 0; k < 3; ++k) {
      const xm::Voice& got = ends[3 * i + k];
      const xm::Voice& first = ends[k];
      EXPECT_EQ(position_of(got), position_of(first)) << "split " << i << ", voice " << k;
      EXPECT_EQ(got.backward, first.backward) << "split " << i << ", voice " << k;
      EXPECT_EQ(got.gain_left, first.gain_left) << "split " << i << ", voice " << k;
    }
  }
}

// The scalar loop's 64-bit sums; with 32-bit sums (each frame's fits), the same values.
template <typename Sum>
void expect_scalar_sums(xm::MixRunInto<Sum> vector_loop, uint32_t most_frames) {
  std::mt19937 rng(12345);
  std::vector<int16_t> data(4096 + 3);
  for (auto& d : data) d = static_cast<int16_t>(rng());
  data[0] = -32768;
  data[1] = 32767;
  // Half the trials step by less than two frames (the loop that shuffles pairs out of a window of
  // the data); some end at the last readable value, or start there going backward.
  for (int trial = 0; trial < 4000; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    const uint32_t frames = 1 + rng() % most_frames;
    const bool backward = rng() % 2;
    const uint64_t step = (uint64_t{rng() % (trial % 2 ? 2 : 40)} << 32) | rng();
    const uint64_t span = step * frames;
    if (span >= uint64_t{4000} << 32) continue;
    // The last value a run reads is s1 of its highest frame: data[4098] at most.
    const uint64_t top = (uint64_t{4098} << 32) - 1;
    const bool at_end = rng() % 4 == 0;
    uint64_t start = backward ? (uint64_t{4000} << 32) - (rng() % 1000) : rng() % 1000;
    if (at_end) start = backward ? top - rng() % (uint64_t{1} << 32) : top - span + step;
    const bool ramp = rng() % 2;
    // Now and then gains far beyond what a voice reaches, as long as each frame's sum fits 32 bits.
    const uint32_t gain_span = rng() % 8 == 0 ? 130000 : 16384;
    const int32_t gain_low = gain_span == 16384 ? -127 : -65000;
    xm::MixRun run{data.data(), data.size(), start, backward ? 0 - step : step,
                   static_cast<int32_t>(rng() % gain_span) + gain_low,
                   static_cast<int32_t>(rng() % gain_span) + gain_low,
                   ramp ? static_cast<int32_t>(rng() % 255) - 127 : 0,
                   ramp ? static_cast<int32_t>(rng() % 255) - 127 : 0};
    if (ramp) {  // keep every gain within a ramp's reach
      run.gain_left = std::max(run.gain_left, -run.inc_left * 128);
      run.gain_right = std::max(run.gain_right, -run.inc_right * 128);
    }
    std::vector<int64_t> want(2 * frames, 5);
    std::vector<Sum> got(2 * frames, 5);
    xm::mix_run_scalar(run, reinterpret_cast<int64_t(*)[2]>(want.data()), frames);
    vector_loop(run, reinterpret_cast<Sum(*)[2]>(got.data()), frames);
    ASSERT_EQ(std::vector<int64_t>(got.begin(), got.end()), want);
  }
}

TEST(MixRunTest, ScalarLoopGivesTheSameThirtyTwoBitSums) {
  expect_scalar_sums<int32_t>(&xm::mix_run_scalar<int32_t>, 70);
}

TEST(MixRunTest, Avx2LoopGivesTheScalarSums) {
  if (!xm::mix_run_avx2_if_supported()) GTEST_SKIP() << "no AVX2 on this processor";
  expect_scalar_sums<int64_t>(xm::mix_run_avx2_if_supported<int64_t>(), 70);
  expect_scalar_sums<int32_t>(xm::mix_run_avx2_if_supported<int32_t>(), 70);
}

// Sixteen frames a pass: runs of up to ten passes, with the AVX2 loop before
// and after them where the data ends.
TEST(MixRunTest, Avx512LoopGivesTheScalarSums) {
  if (!xm::mix_run_avx512_if_supported()) GTEST_SKIP() << "no AVX-512 on this processor";
  expect_scalar_sums<int64_t>(xm::mix_run_avx512_if_supported<int64_t>(), 170);
  expect_scalar_sums<int32_t>(xm::mix_run_avx512_if_supported<int32_t>(), 170);
}

}  // namespace
