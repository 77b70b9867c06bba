// Decoded pictures and the three decoders (BMP, JPEG, PNG), all reading from a byte span.
//
// Decoded pixels are 32-bit 0x00RRGGBB holding the stored colour values: no gamma, chromaticity or
// colour-profile correction, alpha dropped. Every decoder treats its input as hostile: it reads
// nothing outside the span and fails cleanly on anything malformed or truncated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // width * height, top row first
};

// Largest picture accepted, per side and in total, so a header cannot ask for absurd memory.
constexpr int MAX_PICTURE_SIDE = 16384;
constexpr int64_t MAX_PICTURE_PIXELS = int64_t{1} << 26;
// Longest picture file the extent functions walk through before giving up.
constexpr size_t MAX_PICTURE_BYTES = size_t{1} << 28;

enum class PictureFormat { unknown, bmp, jpeg, png };
// Recognises the format from the first bytes (at least 3 must be readable; 8 for PNG).
PictureFormat picture_format(const uint8_t* data, size_t byte_count);

bool decode_bmp(const uint8_t* data, size_t byte_count, Picture* out);
bool decode_jpeg(const uint8_t* data, size_t byte_count, Picture* out);
bool decode_png(const uint8_t* data, size_t byte_count, Picture* out);

// Byte length of the picture at data as its own structure declares it (BMP size field, JPEG end-of-image
// marker, PNG end chunk); 0 when the structure is not recognisable. Reads only within that structure.
size_t bmp_extent(const uint8_t* data);
size_t jpeg_extent(const uint8_t* data);
size_t png_extent(const uint8_t* data);

// True when width x height is within the limits above.
bool picture_size_allowed(int64_t width, int64_t height);

}  // namespace platform
