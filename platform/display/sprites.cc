// Numbered sprites and rotated sprites: loading, colour keys and drawing into the back buffer.
#include <utility>

#include "platform/display/display.h"
#include "platform/display/display_state.h"

namespace platform {
namespace {

Sprite* sprite_at(int number) {
  if (number < 0 || number >= SPRITE_SLOTS) return nullptr;
  return &display_state().sprites[number];
}

RotatedSprite* rotated_at(int number) {
  if (number < 0 || number >= ROTATED_SPRITE_SLOTS) return nullptr;
  return &display_state().rotated[number];
}

// 0x00BBGGRR as rgb() builds it, to the 0x00RRGGBB of our pixels.
uint32_t pixel_from_rgb(uint32_t colour) {
  return (colour & 0xFFu) << 16 | (colour & 0xFF00u) | (colour >> 16 & 0xFFu);
}

// Drops the prepared rotations (the picture or its key changes) and gives their memory back to the budget.
void forget_turns(Sprite& sprite) {
  display_state().prerotated_bytes -= sprite.turn_bytes;
  sprite.turns.clear();
  sprite.turn_states.clear();
  sprite.turn_bytes = 0;
}

Image image_of(const Sprite& sprite) {
  return {sprite.picture.pixels.data(), sprite.picture.width, sprite.picture.height};
}

bool decode_any(const uint8_t* bytes, size_t byte_count, Picture* picture) {
  const DisplayState& state = display_state();
  switch (picture_format(bytes, byte_count)) {
    case PictureFormat::bmp: return decode_bmp(bytes, byte_count, picture);
    case PictureFormat::jpeg: return state.jpeg_enabled && decode_jpeg(bytes, byte_count, picture);
    case PictureFormat::png: return state.png_enabled && decode_png(bytes, byte_count, picture);
    default: return false;
  }
}

}  // namespace

void enable_jpeg_decoding() { display_state().jpeg_enabled = true; }
void enable_png_decoding() { display_state().png_enabled = true; }

int sprite_load_bytes(int number, const void* data, size_t byte_count, int mode) {
  Sprite* sprite = sprite_at(number);
  if (sprite == nullptr) return 0;
  run_pending_draws();  // they may show this sprite's picture
  forget_turns(*sprite);
  *sprite = Sprite{};  // a failed load leaves the number empty
  if (data == nullptr) return 0;
  Picture picture;
  if (!decode_any(static_cast<const uint8_t*>(data), byte_count, &picture)) return 0;
  sprite->picture = std::move(picture);
  sprite->texture = (mode & LOAD_AS_TEXTURE) != 0;
  sprite->loaded = true;
  return 1;
}

int sprite_load(int number, const void* address, int mode) {
  if (address == nullptr) return sprite_load_bytes(number, nullptr, 0, mode);
  const auto* bytes = static_cast<const uint8_t*>(address);
  // Only the start is known: each format's own structure says where the picture ends. The format test
  // reads no further than the shortest signature can tell apart.
  size_t extent = 0;
  if (bytes[0] == 'B') {
    if (bytes[1] == 'M') extent = bmp_extent(bytes);
  } else if (bytes[0] == 0xFF) {
    if (bytes[1] == 0xD8 && bytes[2] == 0xFF) extent = jpeg_extent(bytes);
  } else if (bytes[0] == 0x89 && picture_format(bytes, 8) == PictureFormat::png) {
    extent = png_extent(bytes);
  }
  return sprite_load_bytes(number, address, extent, mode);
}

int rotated_sprite_create(int number, int sprite_number) {
  RotatedSprite* rotated = rotated_at(number);
  const Sprite* sprite = sprite_at(sprite_number);
  if (rotated == nullptr) return 0;
  *rotated = RotatedSprite{};
  if (!display_state().rotation_ready || sprite == nullptr || !sprite->loaded || !sprite->texture) return 0;
  rotated->exists = true;
  rotated->sprite = sprite_number;
  return 1;
}

void sprite_color_key(int number, uint32_t colour) {
  if (Sprite* sprite = sprite_at(number)) {
    run_pending_draws();  // drawn with the key they were given
    sprite->key = pixel_from_rgb(colour);
    sprite->bounds_known = false;
    sprite->runs_known = false;
    forget_turns(*sprite);
  }
}

void sprite_draw(int number, int x, int y) {
  const Sprite* sprite = sprite_at(number);
  if (sprite == nullptr || !sprite->loaded) return;
  DrawCommand draw;
  draw.kind = DrawCommand::Kind::opaque;
  draw.x = x, draw.y = y, draw.image = image_of(*sprite);
  draw_later(draw);
}

void sprite_draw_keyed(int number, int x, int y) {
  Sprite* sprite = sprite_at(number);
  if (sprite == nullptr || !sprite->loaded) return;
  DrawCommand draw;
  draw.kind = DrawCommand::Kind::keyed;
  draw.x = x, draw.y = y, draw.image = image_of(*sprite), draw.key = sprite->key;
  if (!sprite->runs_known) {
    sprite->runs = keyed_runs(draw.image, sprite->key);
    sprite->runs_known = true;
  }
  draw.runs = &sprite->runs;
  draw_later(draw);
}

// Every draw waits for the frame to be shown, so a batch needs nothing.
void rotated_batch_begin() {}
void rotated_batch_end() {}

void rotated_sprite_angle(int number, int degrees, int mode) {
  RotatedSprite* rotated = rotated_at(number);
  if (rotated == nullptr || !rotated->exists || mode != ROTATE_ABSOLUTE) return;
  rotated->degrees = reduce_angle(degrees);
  rotated->rotation = rotation_for_degrees(rotated->degrees);
}

void rotated_sprite_draw(int number, int x, int y, int opacity) {
  const RotatedSprite* rotated = rotated_at(number);
  if (rotated == nullptr || !rotated->exists) return;
  Sprite* sprite = sprite_at(rotated->sprite);
  if (!sprite->loaded) return;
  const Image image = image_of(*sprite);
  if (!sprite->bounds_known) {
    sprite->bounds = non_key_bounds(image, sprite->key);
    sprite->bounds_known = true;
  }
  const Surface& target = drawing_surface();
  if (opacity <= 0 || target.pixels == nullptr) return;
  // Each angle is worked out once and then drawn by rows; past the memory budget, pixel by pixel.
  const size_t turn = static_cast<size_t>(rotated->degrees < 0 ? rotated->degrees + 360 : rotated->degrees);
  if (sprite->turn_states.empty()) {
    sprite->turns.resize(360);
    sprite->turn_states.assign(360, TurnState::unknown);
  }
  DisplayState& state = display_state();
  if (sprite->turn_states[turn] == TurnState::unknown && state.prerotated_bytes < MAX_PREROTATED_BYTES) {
    Prerotated& prepared = sprite->turns[turn];
    if (prerotate(image, sprite->key, rotated->rotation, &sprite->bounds, &prepared)) {
      sprite->turn_states[turn] = TurnState::prepared;
      sprite->turn_bytes += prepared.byte_count();
      state.prerotated_bytes += prepared.byte_count();
    } else {
      sprite->turn_states[turn] = TurnState::not_preparable;
    }
  }
  DrawCommand draw;
  draw.x = x, draw.y = y, draw.opacity = opacity;
  if (sprite->turn_states[turn] == TurnState::prepared) {
    draw.kind = DrawCommand::Kind::prerotated;
    draw.prepared = &sprite->turns[turn];
  } else {
    draw.kind = DrawCommand::Kind::rotated;
    draw.image = image, draw.key = sprite->key, draw.rotation = rotated->rotation, draw.bounds = &sprite->bounds;
  }
  draw_later(draw);
}

}  // namespace platform
