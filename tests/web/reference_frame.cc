// Draws the demo's scene natively as the web page draws it, for the page test to compare pixels:
//   web_reference_frame <seed> <draws> <out-prefix>
// Seeds the random numbers, sets the snow up and draws it `draws` times; the last draw is made once
// for each figure frame and saved as <out-prefix><figure frame>.rgb (800 x 600, R G B bytes).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/scene.h"
#include "demo/sprite_numbers.h"
#include "platform/display/display.h"
#include "platform/display/display_state.h"
#include "tests/support/demo_window.h"

namespace {

bool save_rgb(const std::string& path) {
  const platform::Surface screen = platform::back_buffer();
  std::vector<unsigned char> rgb;
  rgb.reserve(static_cast<size_t>(screen.width) * screen.height * 3);
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      const uint32_t p = screen.pixels[static_cast<size_t>(y) * screen.pitch + x];
      rgb.insert(rgb.end(), {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                             static_cast<unsigned char>(p)});
    }
  }
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
  return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::atol(argv[2]) < 1) {
    std::fprintf(stderr, "usage: web_reference_frame <seed> <draws, at least 1> <out-prefix>\n");
    return 2;
  }
  std::string why;
  if (!test_support::open_demo_window("reference", &why)) {
    std::fprintf(stderr, "web_reference_frame: the scene cannot be set up: %s\n", why.c_str());
    return 1;
  }
  platform::random_seed(std::strtoull(argv[1], nullptr, 10));
  demo::Scene scene{};
  demo::scene_init(scene);
  const long draws = std::atol(argv[2]);
  for (long i = 0; i + 1 < draws; ++i) demo::scene_draw(scene);
  for (int figure = 0; figure < demo::FIGURE_FRAMES; ++figure) {
    demo::Scene last = scene;
    last.figure_frame = figure;
    demo::scene_draw(last);
    if (!save_rgb(argv[3] + std::to_string(figure) + ".rgb")) {
      std::fprintf(stderr, "web_reference_frame: cannot write %s%d.rgb\n", argv[3], figure);
      return 1;
    }
  }
  platform::platform_shutdown();
  return 0;
}
