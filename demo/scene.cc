// The snow scene and the figure animation, in single precision as the pictures have always moved.
#include "demo/scene.h"

#include <cmath>

#include "demo/sprite_numbers.h"
#include "platform/display/display.h"
#include "platform/display/win32_stand_ins.h"

namespace demo {

int32_t nearest(float value) {
  // The default rounding mode rounds halves to even, and nothing here changes it.
  return static_cast<int32_t>(std::nearbyint(value));
}

void scene_init(Scene& scene) {
  using platform::random_int;
  for (int i = 0; i < FLAKE_COUNT; ++i) {
    scene.x[i] = random_int(900) - 60;
    scene.y[i] = static_cast<float>(random_int(400)) + FLAKE_TOP;
    scene.fall_speed[i] = static_cast<float>(random_int(2)) + FALL_SPEED_BASE;
    scene.angle[i] = static_cast<float>(random_int(360));
    scene.spin_speed[i] = static_cast<float>(random_int(1)) + SPIN_SPEED_BASE;
  }
}

void scene_draw(Scene& scene) {
  using namespace platform;
  sprite_draw(SPRITE_BACKGROUND, 0, 0);
  rotated_batch_begin();
  for (int i = 0; i < FLAKE_COUNT; ++i) {
    // Drawn where it was before this frame's step; the step shows in the next frame.
    rotated_sprite_angle(ROTATED_SNOWFLAKE, nearest(scene.angle[i]), ROTATE_ABSOLUTE);
    rotated_sprite_draw(ROTATED_SNOWFLAKE, scene.x[i], nearest(scene.y[i]), FLAKE_OPACITY);
    scene.y[i] = scene.y[i] + scene.fall_speed[i];
    scene.angle[i] = scene.angle[i] + scene.spin_speed[i];
    if (scene.y[i] > FLAKE_BOTTOM) scene.y[i] = FLAKE_TOP;
    if (scene.angle[i] > ANGLE_LIMIT) scene.angle[i] = ANGLE_RESTART;
  }
  rotated_batch_end();
  sprite_draw_keyed(SPRITE_FIGURE_FIRST + scene.figure_frame, FIGURE_X, FIGURE_Y);
}

void figure_advance_at(Scene& scene, uint32_t now_ms) {
  // The difference read as signed stays right across the clock's wrap at 2^32.
  const auto elapsed = static_cast<int32_t>(now_ms - scene.figure_time);
  if (elapsed >= static_cast<int32_t>(FIGURE_STEP_MS)) {
    scene.figure_frame = scene.figure_frame + 1 > FIGURE_FRAMES - 1 ? 0 : scene.figure_frame + 1;
    scene.figure_time += FIGURE_STEP_MS;
  }
}

void figure_advance(Scene& scene) { figure_advance_at(scene, platform::timeGetTime()); }

}  // namespace demo
