// One full scene_draw (background, 151 flakes, figure), painted into the frame, against the same scene
// through SDL2's own software renderer (SDL_RenderCopyEx with alpha modulation onto an 800x600 surface).
//
// Prints Google Benchmark's table, then the medians of the CPU time per frame and their ratio:
//   scene_draw <ms> ms, sdl2_software <ms> ms, ratio <ours/theirs>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "demo/assets.h"
#include "demo/scene.h"
#include "demo/sprite_numbers.h"
#include "platform/display/backend.h"
#include "platform/display/display.h"
#include "platform/display/display_state.h"
#include "platform/display/pictures/picture.h"

namespace {

using namespace demo;

// The demo's scene on the headless display, pictures loaded as the demo loads them.
struct OurScene {
  Scene scene{};
  OurScene() {
    using namespace platform;
    select_display_backend(headless_display());
    platform_init();
    display_init();
    rotated_sprite_init();
    window_open(0, 0, 0, 800, 600, "bench", WINDOW_CENTRED);
    window_surface_open(window_handle(0), 0, 0, 800, 600, 0, 0, 0);
    enable_jpeg_decoding();
    enable_png_decoding();
    sprite_load(SPRITE_BACKGROUND, asset_background_jpg, 0);
    sprite_load(SPRITE_SNOWFLAKE, asset_snowflake_bmp, LOAD_AS_TEXTURE);
    rotated_sprite_create(ROTATED_SNOWFLAKE, SPRITE_SNOWFLAKE);
    for (int frame = 0; frame < FIGURE_FRAMES; ++frame) {
      sprite_load(SPRITE_FIGURE_FIRST + frame, figure_pictures[frame], 0);
      sprite_color_key(SPRITE_FIGURE_FIRST + frame, rgb(204, 255, 255));
    }
    random_seed(1);
    scene_init(scene);
  }
  ~OurScene() { platform::platform_shutdown(); }
};

platform::Picture decode(const unsigned char* data, size_t byte_count) {
  platform::Picture picture;
  switch (platform::picture_format(data, byte_count)) {
    case platform::PictureFormat::bmp: platform::decode_bmp(data, byte_count, &picture); break;
    case platform::PictureFormat::jpeg: platform::decode_jpeg(data, byte_count, &picture); break;
    default: platform::decode_png(data, byte_count, &picture); break;
  }
  return picture;
}

// The same pictures as SDL textures: the key colours become transparent, the flake is modulated to 28/255.
struct SdlScene {
  Scene scene{};
  SDL_Surface* target = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* background = nullptr;
  SDL_Texture* flake = nullptr;
  SDL_Texture* figure = nullptr;

  static SDL_Texture* texture(SDL_Renderer* renderer, platform::Picture& picture, bool keyed, uint32_t key) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(picture.pixels.data(), picture.width, picture.height,
                                                              32, picture.width * 4, SDL_PIXELFORMAT_RGB888);
    if (keyed) SDL_SetColorKey(surface, SDL_TRUE, key);
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    return t;
  }

  SdlScene() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    target = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_RGB888);
    renderer = SDL_CreateSoftwareRenderer(target);
    platform::Picture back = decode(asset_background_jpg, asset_background_jpg_size);
    platform::Picture snow = decode(asset_snowflake_bmp, asset_snowflake_bmp_size);
    platform::Picture dancer = decode(asset_figure0_png, platform::png_extent(asset_figure0_png));
    background = texture(renderer, back, false, 0);
    flake = texture(renderer, snow, true, 0x000000);
    figure = texture(renderer, dancer, true, 0xCCFFFF);
    SDL_SetTextureBlendMode(flake, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(flake, FLAKE_OPACITY);
    platform::random_seed(1);
    scene_init(scene);
  }
  ~SdlScene() {
    SDL_DestroyTexture(background);
    SDL_DestroyTexture(flake);
    SDL_DestroyTexture(figure);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
  }

  void draw() {
    SDL_RenderCopy(renderer, background, nullptr, nullptr);
    for (int i = 0; i < FLAKE_COUNT; ++i) {
      const SDL_Rect where{scene.x[i], nearest(scene.y[i]), 64, 64};
      SDL_RenderCopyEx(renderer, flake, nullptr, &where, nearest(scene.angle[i]), nullptr, SDL_FLIP_NONE);
      scene.y[i] += scene.fall_speed[i];
      scene.angle[i] += scene.spin_speed[i];
      if (scene.y[i] > FLAKE_BOTTOM) scene.y[i] = FLAKE_TOP;
      if (scene.angle[i] > ANGLE_LIMIT) scene.angle[i] = ANGLE_RESTART;
    }
    const SDL_Rect figure_at{FIGURE_X, FIGURE_Y, 400, 280};
    SDL_RenderCopy(renderer, figure, nullptr, &figure_at);
    SDL_RenderFlush(renderer);
  }
};

void scene_draw_ours(benchmark::State& state) {
  OurScene ours;
  for (auto _ : state) {
    scene_draw(ours.scene);
    platform::back_buffer();  // the frame's draws are painted when it is shown or read
    benchmark::ClobberMemory();
  }
}

void sdl2_software(benchmark::State& state) {
  SdlScene theirs;
  for (auto _ : state) {
    theirs.draw();
    benchmark::ClobberMemory();
  }
}

// Keeps the medians while the console shows the usual table.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  explicit MedianReporter(OutputOptions options) : ConsoleReporter(options) {}
  std::map<std::string, double> median_ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name == "median") median_ms[run.run_name.function_name] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

BENCHMARK(scene_draw_ours)->Name("scene_draw")->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(sdl2_software)->Unit(benchmark::kMillisecond)->Repetitions(9);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Colours only for a terminal, so that a captured run ends in the plain summary line.
  MedianReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                : benchmark::ConsoleReporter::OO_None);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto ours = reporter.median_ms.find("scene_draw"), theirs = reporter.median_ms.find("sdl2_software");
  if (ours == reporter.median_ms.end() || theirs == reporter.median_ms.end()) return 0;
  std::printf("scene_draw %.3f ms, sdl2_software %.3f ms, ratio %.3f\n", ours->second, theirs->second,
              ours->second / theirs->second);
  return 0;
}
