// Whole-song render speed: the block render of the real-time path, run
// offline, on a 16-channel module whose channels all sound and hand their
// notes over on every row (or on any XM file given).
//
//   render_bench                        Google Benchmark: times real time and ns per
//                                       voice-frame (16 sounding voices per frame)
//   render_bench --file=song.xm         the same for a module file (voice-frames
//                                       counted as channels x frames)
//   render_bench --steady-blocks=N      renders 64 blocks to settle, then N more, and
//                                       prints the voice-frame count; for instruction
//                                       counts under valgrind --tool=callgrind
//                                       --toggle-collect='xm::render_block*'
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "player/output/offline_render.h"
#include "player/source/source.h"
#include "tools/module_writers/xm_writer.h"

namespace {

constexpr int CHANNELS = 16;
constexpr int SAMPLE_KINDS = 4;
constexpr uint32_t SAMPLE_FRAMES = 4000;

// Every cell of the 64-row pattern holds a note with its instrument, so each
// row hands every channel's note over to the other voice of its pair.
std::vector<uint8_t> handover_song() {
  xmw::Song song;
  song.channels = CHANNELS;
  song.tempo = 6;
  song.bpm = 125;
  song.orders = {0};
  xmw::Pattern& p = song.patterns.emplace_back(64, CHANNELS);
  for (int row = 0; row < 64; ++row) {
    for (int c = 0; c < CHANNELS; ++c) {
      p.at(row, c) = {static_cast<uint8_t>(37 + (c * 5 + row * 7) % 36), static_cast<uint8_t>(1 + c % SAMPLE_KINDS)};
    }
  }
  uint32_t seed = 12345;
  for (int k = 0; k < SAMPLE_KINDS; ++k) {
    std::vector<int16_t> values(SAMPLE_FRAMES);
    for (int16_t& v : values) {
      seed = seed * 1103515245u + 12345u;
      v = static_cast<int16_t>(seed >> 16);
    }
    xmw::Instrument& in = song.instruments.emplace_back();
    xmw::Sample& s = in.samples.emplace_back(xmw::Sample::pcm16(values));
    s.loop_type = k % 2 ? 2 : 1;
    s.loop_start = 500 + 100 * k;
    s.loop_length = SAMPLE_FRAMES - s.loop_start;
    s.volume = 48;
    s.panning = static_cast<uint8_t>(32 + 60 * k);
  }
  return xmw::write(song);
}

std::vector<uint8_t> g_song;
uint32_t g_voices_per_frame = CHANNELS;

std::unique_ptr<xm::Player> open_song() {
  auto p = std::make_unique<xm::Player>();
  xm::LoadError why{};
  if (!xm::offline_open(*p, g_song.data(), static_cast<uint32_t>(g_song.size()), xm::SRC_MEMORY, &why)) {
    std::fprintf(stderr, "render_bench: the song does not load: %s\n", why.text);
    std::exit(1);
  }
  return p;
}

void BM_RenderBlocks(benchmark::State& state) {
  auto p = open_song();
  static xm::OutputBlock block;
  for (auto _ : state) {
    xm::render_block(*p, block);
    benchmark::DoNotOptimize(block[0][0]);
  }
  const double frames = xm::BLOCK_FRAMES;
  // Printed with an SI prefix: 3.3n is 3.3 ns.
  state.counters["time_per_voice_frame"] = benchmark::Counter(
      frames * g_voices_per_frame, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["x_realtime"] = benchmark::Counter(frames / xm::OUTPUT_RATE, benchmark::Counter::kIsIterationInvariantRate);
  xm::offline_close(*p);
}
BENCHMARK(BM_RenderBlocks)->MinTime(1.0);

int steady_blocks(long blocks) {
  auto p = open_song();
  static xm::OutputBlock block;
  for (int i = 0; i < 64; ++i) xm::render_block(*p, block);
  for (long i = 0; i < blocks; ++i) xm::render_block(*p, block);
  std::printf("rendered %ld blocks: %llu voice-frames\n", blocks,
              static_cast<unsigned long long>(blocks) * xm::BLOCK_FRAMES * g_voices_per_frame);
  xm::offline_close(*p);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long steady = -1;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--steady-blocks=", 0) == 0) {
      steady = std::strtol(arg.c_str() + 16, nullptr, 10);
    } else if (arg.rfind("--file=", 0) == 0) {
      std::ifstream in(arg.substr(7), std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "render_bench: cannot read %s\n", arg.c_str() + 7);
        return 1;
      }
      g_song.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (g_song.empty()) {
    g_song = handover_song();
  } else {
    auto p = open_song();
    g_voices_per_frame = p->module.channel_count;
    xm::offline_close(*p);
  }
  if (steady >= 0) return steady_blocks(steady);
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
