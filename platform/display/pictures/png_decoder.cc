// PNG through libpng, from memory: every colour type and depth reduced to 8-bit RGB, alpha dropped.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <utility>

#include "platform/display/pictures/picture.h"

namespace platform {
namespace {

struct MemoryReader {
  const uint8_t* data;
  size_t byte_count;
  size_t position;
};

void read_from_memory(png_structp png, png_bytep to, size_t length) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (length > reader->byte_count - reader->position) png_error(png, "read past the end of the picture");
  std::memcpy(to, reader->data + reader->position, length);
  reader->position += length;
}

void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore_warning(png_structp, png_const_charp) {}

uint32_t read_u32_be(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}

bool is_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Runs the decode proper; kept apart from decode_png so that no object with a destructor lives in the
// frame that setjmp returns to.
bool decode(png_structp png, png_infop info, MemoryReader* reader, Picture* picture, png_bytep** rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, reader, read_from_memory);
  png_set_user_limits(png, MAX_PICTURE_SIDE, MAX_PICTURE_SIDE);
  // A profile libpng disapproves of is not our concern: colours are taken as stored.
  png_set_benign_errors(png, 1);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colour_type = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour_type, &interlace, nullptr, nullptr);
  if (!picture_size_allowed(width, height)) return false;

  // No gamma, chromaticity or profile handling is set up, so the stored values come through unchanged.
  // Palette expansion turns a tRNS chunk into alpha, which is dropped like any other alpha.
  const bool has_alpha = (colour_type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour_type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (depth == 16) png_set_strip_16(png);
  if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (has_alpha) png_set_strip_alpha(png);
  // Little-endian 0x00RRGGBB is B, G, R, X in memory.
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) return false;

  picture->width = static_cast<int>(width);
  picture->height = static_cast<int>(height);
  picture->pixels.assign(static_cast<size_t>(width) * height, 0);
  *rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * height));
  for (png_uint_32 y = 0; y < height; ++y)
    (*rows)[y] = reinterpret_cast<png_bytep>(picture->pixels.data() + static_cast<size_t>(y) * width);
  png_read_image(png, *rows);
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

size_t png_extent(const uint8_t* data) {
  // Signature, then chunks of length, type, data and CRC up to and including IEND.
  size_t at = 8;
  while (at <= MAX_PICTURE_BYTES) {
    const uint32_t length = read_u32_be(data + at);
    const uint8_t* type = data + at + 4;
    if (length > 0x7FFFFFFFu) return 0;
    if (!is_letter(type[0]) || !is_letter(type[1]) || !is_letter(type[2]) || !is_letter(type[3])) return 0;
    at += 12 + static_cast<size_t>(length);
    if (std::memcmp(type, "IEND", 4) == 0) return at;
  }
  return 0;
}

bool decode_png(const uint8_t* data, size_t byte_count, Picture* out) {
  if (picture_format(data, byte_count) != PictureFormat::png) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  MemoryReader reader{data, byte_count, 0};
  Picture picture;
  png_bytep* rows = nullptr;
  bool ok = decode(png, info, &reader, &picture, &rows);
  if (rows != nullptr) png_free(png, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  if (ok) *out = std::move(picture);
  return ok;
}

}  // namespace platform
