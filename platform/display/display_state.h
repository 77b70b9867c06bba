// The display layer's shared state: the chosen back end, the frame being drawn and the sprite tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/backend.h"
#include "platform/display/frame_limiter.h"
#include "platform/display/pictures/picture.h"
#include "platform/display/render/draw_list.h"
#include "platform/display/render/keyed_runs.h"
#include "platform/display/render/prerotated.h"
#include "platform/display/render/renderer.h"
#include "platform/services/clock.h"

namespace platform {

constexpr int SPRITE_SLOTS = 256;
constexpr int ROTATED_SPRITE_SLOTS = 64;
constexpr int WINDOWED_FRAMES_PER_SECOND = 61;
// Memory all sprites together may hold in prepared rotations; draws beyond it are mapped pixel by pixel.
constexpr size_t MAX_PREROTATED_BYTES = size_t{32} << 20;

enum class TurnState : uint8_t { unknown, prepared, not_preparable };

struct Sprite {
  bool loaded = false;
  bool texture = false;   // loaded with LOAD_AS_TEXTURE
  uint32_t key = 0;       // 0x00RRGGBB; black unless changed
  Picture picture;
  bool bounds_known = false;  // worked out at the first rotated draw, kept while the key stays
  TexelBounds bounds;         // non_key_bounds for the current key
  bool runs_known = false;    // worked out at the first keyed draw, kept while the key stays
  KeyedRuns runs;             // keyed_runs for the current key
  // Rotations prepared for the current key, by whole degree 0..359, each at the first draw at its angle.
  std::vector<Prerotated> turns;
  std::vector<TurnState> turn_states;
  size_t turn_bytes = 0;
};

struct RotatedSprite {
  bool exists = false;
  int sprite = 0;
  int degrees = 0;        // reduced, sign kept
  Rotation rotation;
};

struct DisplayState {
  const DisplayBackend* backend = nullptr;
  bool backend_ready = false;
  bool display_ready = false;
  bool rotation_ready = false;
  bool jpeg_enabled = false;
  bool png_enabled = false;
  bool fullscreen = false;
  bool window_open = false;
  bool surface_open = false;   // a display or window surface is open: frames can be drawn
  bool frame_begun = false;    // begin_frame was called and end_frame not yet
  bool frame_cleared = false;  // the first frame after opening has been cleared to black
  Surface surface;             // the back end's frame while one is begun, else empty
  DrawList draws;              // drawn into `surface` but not painted yet
  std::string error;            // why the last operation that failed did so
  FrameLimiter limiter{WINDOWED_FRAMES_PER_SECOND};
  std::array<Sprite, SPRITE_SLOTS> sprites;
  std::array<RotatedSprite, ROTATED_SPRITE_SLOTS> rotated;
  size_t prerotated_bytes = 0;  // held by all sprites' prepared rotations
};

DisplayState& display_state();

// The frame being drawn, begun from the back end if none is yet: the back buffer as drawn so far.
// Empty before a display or window surface is open, or when the back end has no frame to give.
const Surface& drawing_surface();
// The frame with every draw so far painted into it.
Surface back_buffer();

// Draws into the frame; the pixels are painted by run_pending_draws, at the latest when the frame is
// shown or read, or before a sprite it uses changes.
void draw_later(const DrawCommand& draw);
void run_pending_draws();

}  // namespace platform
