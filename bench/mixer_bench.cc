// Mixer throughput: looping voices mixed block by block, split at tick
// boundaries as the block render splits them.
//
//   mixer_bench                       Google Benchmark: ns per voice-frame, times real time
//   mixer_bench --steady-blocks=N     mixes N blocks of 16 sounding voices and prints the
//                                     voice-frame count, for instruction counts under
//                                     valgrind --tool=callgrind --toggle-collect='xm::mix_voices*'
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "player/model/model.h"
#include "player/voice/mix_run.h"
#include "player/voice/mixer.h"
#include "player/voice/pitch.h"
#include "player/model/voice.h"

namespace {

constexpr uint32_t SAMPLE_FRAMES = 4000;
// An XM tick lasts 2.5 / BPM seconds: 20 ms at 125 BPM, which is 960 frames at 48,000 per second.
constexpr uint32_t TICK_FRAMES = 960;  // 125 BPM
constexpr int SAMPLE_KINDS = 8;

// A song of `voice_count` voices on looping samples, half forward and half
// ping-pong, at musical steps between about 0.2 and 2.2.
struct MixerBenchSong {
  // The count is rounded up to even because the module holds two voices per channel: 1 gives 2
  // voices on 1 channel. The module, voices and samples point into this object's own members, so
  // it must stay where it was built.
  MixerBenchSong(uint32_t voice_count, bool sounding)
      : voices((voice_count + 1) / 2 * 2), acc(std::make_unique<xm::MixAccumulator>()) {
    // A fixed seed gives the same samples, positions and steps on each run, so results can be
    // compared.
    std::mt19937 rng(42);
    xm::module_clear(m);
    m.channel_count = static_cast<uint32_t>(voices.size() / 2);
    m.voices = voices.data();
    m.voice_count = static_cast<uint32_t>(voices.size());
    for (int k = 0; k < SAMPLE_KINDS; ++k) {
      data[k].resize(SAMPLE_FRAMES + 3);
      for (uint32_t i = 0; i < SAMPLE_FRAMES; ++i) data[k][i] = static_cast<int16_t>(rng());
      xm::Sample& s = samples[k];
      s.length = SAMPLE_FRAMES;
      s.loop_type = k % 2 ? xm::LOOP_PINGPONG : xm::LOOP_FORWARD;
      s.loop_start = 500 + 100 * k;
      s.loop_length = SAMPLE_FRAMES - s.loop_start;
      const uint32_t end = s.loop_start + s.loop_length;
      // The frame just past the loop end repeats what playback meets next: with k = 0, frame 4000
      // copies frame 500, the loop start; with k = 1 it copies frame 3999, where the direction
      // turns.
      data[k][end] = data[k][s.loop_type == xm::LOOP_FORWARD ? s.loop_start : end - 1];
      s.data = data[k].data();
    }
    // A voice added by the rounding keeps its zero state and has no sample.
    for (size_t i = 0; i < voices.size() && i < voice_count; ++i) {
      xm::Voice& v = voices[i];
      v.sample = &samples[i % SAMPLE_KINDS];
      // Below 400, so each voice starts ahead of its loop, the earliest of which begins at frame
      // 500.
      v.position = rng() % 400;
      const uint64_t step = (uint64_t{1} << 32) / 5 + (uint64_t{rng()} % (uint64_t{2} << 32));
      // The step is 32.32 fixed point: 1.5 would split into 1 whole frame and a fraction of
      // 0x80000000.
      v.step_int = static_cast<uint32_t>(step >> 32);
      v.step_frac = static_cast<uint32_t>(step);
      v.final_volume = sounding ? 100 : 0;
      v.final_panning = static_cast<int32_t>(rng() % 256);
      // Panning shares the volume out of 255: at volume 100, panning 51 gives 20 right and 80
      // left. Division truncates, so the two can add up to 99.
      v.target_right = v.final_volume * v.final_panning / 255;
      v.target_left = v.final_volume * (255 - v.final_panning) / 255;
      v.gain_right = v.target_right * 128;
      v.gain_left = v.target_left * 128;
    }
  }

  // One block, split at tick boundaries as the block render does.
  void render_block() {
    std::memset(acc.get(), 0, sizeof *acc);
    uint32_t done = 0;
    while (done < xm::BLOCK_FRAMES) {
      // The rest of a tick carries over to the next block. With 1,024-frame blocks the first
      // splits into 960 + 64 and leaves 896; the second runs 896 + 128.
      if (tick_left == 0) tick_left = TICK_FRAMES;
      const uint32_t run = std::min(xm::BLOCK_FRAMES - done, tick_left);
      xm::mix_voices(m, *acc, done, run);
      done += run;
      tick_left -= run;
    }
  }

  xm::Module m;
  std::vector<xm::Voice> voices;
  xm::Sample samples[SAMPLE_KINDS]{};
  std::vector<int16_t> data[SAMPLE_KINDS];
  std::unique_ptr<xm::MixAccumulator> acc;
  uint32_t tick_left = 0;
};

// Both counters scale with the iteration count and divide by the elapsed time. The first is then
// inverted into seconds per voice-frame; 16 voices make 16 x 1,024 voice-frames per iteration.
void report(benchmark::State& state, uint32_t voice_count) {
  const double frames = xm::BLOCK_FRAMES;
  // Printed with an SI prefix: 3.3n is 3.3 ns.
  state.counters["time_per_voice_frame"] = benchmark::Counter(
      frames * voice_count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // Seconds of audio per second spent, so 10 means ten times faster than playback.
  state.counters["x_realtime"] =
      benchmark::Counter(frames / xm::OUTPUT_RATE, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SoundingVoices(benchmark::State& state) {
  const auto voice_count = static_cast<uint32_t>(state.range(0));
  // Built before the timed loop, so the set-up is not measured.
  MixerBenchSong song(voice_count, true);
  for (auto _ : state) {
    song.render_block();
    benchmark::DoNotOptimize(song.acc->frames[0][0]);
  }
  report(state, voice_count);
}
BENCHMARK(BM_SoundingVoices)->Arg(1)->Arg(16)->Arg(64);

// Faded-out voices that loop on: they only move, segment by segment.
void BM_SilentVoices(benchmark::State& state) {
  const auto voice_count = static_cast<uint32_t>(state.range(0));
  // Zero volume makes the targets and gains zero too, while positions and steps stay as in the
  // sounding case.
  MixerBenchSong song(voice_count, false);
  for (auto _ : state) {
    song.render_block();
    benchmark::DoNotOptimize(song.acc->frames[0][0]);
  }
  report(state, voice_count);
}
BENCHMARK(BM_SilentVoices)->Arg(16)->Arg(64);

// The run loops alone: one voice, 1,024 frames without a boundary.
void BM_RunLoop(benchmark::State& state) {
  const xm::MixRunFn loops[] = {&xm::mix_run_scalar, xm::mix_run_avx2_if_supported(),
                                xm::mix_run_avx512_if_supported()};
  const xm::MixRunFn loop = loops[state.range(0)];
  // The lookup yields null for an instruction set the processor lacks; the benchmark must then
  // leave before calling it.
  if (!loop) {
    state.SkipWithError("the processor lacks this instruction set");
    return;
  }
  std::vector<int16_t> data(4096);
  std::mt19937 rng(7);
  for (auto& d : data) d = static_cast<int16_t>(rng());
  auto acc = std::make_unique<xm::MixAccumulator>();
  // Starts at 5.0 and steps just over 1.5, so 1,024 frames end near 1,541, well inside the 4,096
  // values.
  const xm::MixRun run{data.data(), data.size(), uint64_t{5} << 32, (uint64_t{3} << 32) / 2 + 12345, 9000, 4000, 0, 0};
  for (auto _ : state) {
    loop(run, acc->frames, xm::BLOCK_FRAMES);
    benchmark::DoNotOptimize(acc->frames[0][0]);
  }
  state.counters["time_per_voice_frame"] = benchmark::Counter(
      xm::BLOCK_FRAMES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// 0 scalar, 1 AVX2, 2 AVX-512.
BENCHMARK(BM_RunLoop)->ArgName("loop")->Arg(0)->Arg(1)->Arg(2);

// Printing one mixed frame as a checksum uses the result and shows whether two runs agree. Ten
// blocks count as 163,840 voice-frames.
int steady_blocks(long blocks) {
  constexpr uint32_t kVoices = 16;
  MixerBenchSong song(kVoices, true);
  for (long b = 0; b < blocks; ++b) song.render_block();
  std::printf("%ld blocks, %llu sounding voice-frames, checksum %lld\n", blocks,
              static_cast<unsigned long long>(blocks) * xm::BLOCK_FRAMES * kVoices,
              static_cast<long long>(song.acc->frames[5][0]));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* flag = "--steady-blocks=";
  // Taken only as the sole argument; otherwise the arguments go to Google Benchmark.
  if (argc == 2 && std::strncmp(argv[1], flag, std::strlen(flag)) == 0) {
    return steady_blocks(std::atol(argv[1] + std::strlen(flag)));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
