// Format recognition and the size limits shared by the decoders.
#include "platform/display/pictures/picture.h"

namespace platform {

// Recognises a picture by its leading signature bytes and bounds its dimensions; each signature
// test checks byte_count before reading, so a short or empty span ends as unknown.
PictureFormat picture_format(const uint8_t* data, size_t byte_count) {
  if (byte_count >= 2 && data[0] == 'B' && data[1] == 'M') return PictureFormat::bmp;
  if (byte_count >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return PictureFormat::jpeg;
  static const uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (byte_count >= 8) {
    bool png = true;
    for (int i = 0; i < 8; ++i) png = png && data[i] == png_signature[i];
    if (png) return PictureFormat::png;
  }
  return PictureFormat::unknown;
}

bool picture_size_allowed(int64_t width, int64_t height) {
  // Testing the sides first keeps the product small; 16384 x 16384 passes them, yet its 2^28
  // pixels exceed the 2^26 total.
  return width > 0 && height > 0 && width <= MAX_PICTURE_SIDE && height <= MAX_PICTURE_SIDE &&
         width * height <= MAX_PICTURE_PIXELS;
}

}  // namespace platform
