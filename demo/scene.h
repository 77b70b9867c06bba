// The snow scene and the dancing figure: start values, one frame of drawing, and the figure's clock.
#pragma once

#include <cstdint>

namespace demo {

constexpr int FLAKE_COUNT = 151;
constexpr float FLAKE_TOP = -60.0f;      // start and reset position of y
constexpr float FLAKE_BOTTOM = 400.0f;   // y beyond this starts again at the top
constexpr float ANGLE_LIMIT = 360.0f;
constexpr float ANGLE_RESTART = -60.0f;  // the angle after passing the limit: -60, not 0
constexpr float FALL_SPEED_BASE = 0.4f;
constexpr float SPIN_SPEED_BASE = 0.7f;
constexpr int FLAKE_OPACITY = 28;        // of 255
constexpr int FIGURE_X = 200;
constexpr int FIGURE_Y = 300;
constexpr uint32_t FIGURE_STEP_MS = 240;

// Snowflake i is entry i of the five arrays.
struct Scene {
  int32_t x[FLAKE_COUNT];         // left edge of the unrotated 64x64 square, pixels; fixed
  float y[FLAKE_COUNT];           // top edge, pixels
  float fall_speed[FLAKE_COUNT];  // pixels per frame
  float angle[FLAKE_COUNT];       // degrees
  float spin_speed[FLAKE_COUNT];  // degrees per frame
  int32_t figure_frame;           // 0..7: sprite 10 + figure_frame is drawn
  uint32_t figure_time;           // clock (ms) at which the current step began
};

// Start values of every flake, drawing random_int in a fixed order per flake.
void scene_init(Scene& scene);
// Draws background, flakes and figure into the back buffer and moves every flake on by one frame.
void scene_draw(Scene& scene);
// Steps the figure by the millisecond clock, at most one frame per call.
void figure_advance(Scene& scene);
void figure_advance_at(Scene& scene, uint32_t now_ms);

// The nearest whole number, halves going to the even neighbour.
int32_t nearest(float value);

}  // namespace demo
