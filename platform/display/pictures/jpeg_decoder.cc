// JPEG through libjpeg, from memory: 8-bit baseline or progressive, colour or grey, to RGB.
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <utility>

#include "platform/display/pictures/picture.h"

namespace platform {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf escape;
  bool data_damaged;
};

void fail(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1); }

// Warnings are silent; those that mean damaged or missing image data fail the picture instead of
// letting libjpeg fill the gap with grey.
void note_message(j_common_ptr info, int level) {
  if (level >= 0) return;
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  int code = errors->base.msg_code;
  if (code != JWRN_ADOBE_XFORM && code != JWRN_JFIF_MAJOR) errors->data_damaged = true;
}

// Runs the decode proper; no object with a destructor lives in the frame that setjmp returns to.
bool decode(jpeg_decompress_struct* jpeg, ErrorManager* errors, const uint8_t* data, size_t byte_count,
            Picture* picture) {
  if (setjmp(errors->escape)) return false;
  jpeg_create_decompress(jpeg);
  jpeg_mem_src(jpeg, data, static_cast<unsigned long>(byte_count));
  if (jpeg_read_header(jpeg, TRUE) != JPEG_HEADER_OK) return false;
  if (!picture_size_allowed(jpeg->image_width, jpeg->image_height)) return false;
  if (jpeg->jpeg_color_space != JCS_YCbCr && jpeg->jpeg_color_space != JCS_GRAYSCALE &&
      jpeg->jpeg_color_space != JCS_RGB)
    return false;
#ifdef JCS_EXTENSIONS
  jpeg->out_color_space = JCS_EXT_BGRX;  // little-endian 0x00RRGGBB (X becomes 0xFF; masked below)
  const int out_components = 4;
#else
  jpeg->out_color_space = JCS_RGB;
  const int out_components = 3;
#endif
  jpeg_start_decompress(jpeg);
  if (jpeg->output_components != out_components) return false;
  const int width = static_cast<int>(jpeg->output_width), height = static_cast<int>(jpeg->output_height);
  picture->width = width;
  picture->height = height;
  picture->pixels.assign(static_cast<size_t>(width) * height, 0);
#ifndef JCS_EXTENSIONS
  JSAMPARRAY line = (*jpeg->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(jpeg), JPOOL_IMAGE, width * 3, 1);
#endif
  while (jpeg->output_scanline < jpeg->output_height) {
    uint32_t* row = picture->pixels.data() + static_cast<size_t>(jpeg->output_scanline) * width;
#ifdef JCS_EXTENSIONS
    JSAMPROW target = reinterpret_cast<JSAMPROW>(row);
    jpeg_read_scanlines(jpeg, &target, 1);
    for (int x = 0; x < width; ++x) row[x] &= 0xFFFFFFu;
#else
    jpeg_read_scanlines(jpeg, line, 1);
    for (int x = 0; x < width; ++x)
      row[x] = static_cast<uint32_t>(line[0][3 * x]) << 16 | line[0][3 * x + 1] << 8 | line[0][3 * x + 2];
#endif
  }
  jpeg_finish_decompress(jpeg);
  return !errors->data_damaged;
}

}  // namespace

size_t jpeg_extent(const uint8_t* data) {
  // Markers with a length field, and after each start of scan the entropy-coded data, which ends at
  // the first 0xFF not followed by a stuffed zero, a fill byte or a restart marker.
  if (data[0] != 0xFF || data[1] != 0xD8) return 0;
  size_t at = 2;
  while (at <= MAX_PICTURE_BYTES) {
    if (data[at] != 0xFF) return 0;
    uint8_t marker = data[at + 1];
    if (marker == 0xFF) {  // fill byte before a marker
      ++at;
      continue;
    }
    if (marker == 0xD9) return at + 2;  // end of image
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0x00 || marker == 0xD8) return 0;
    const size_t length = static_cast<size_t>(data[at + 2]) << 8 | data[at + 3];
    if (length < 2) return 0;
    at += 2 + length;
    if (marker == 0xDA) {
      while (at <= MAX_PICTURE_BYTES) {
        if (data[at] == 0xFF && data[at + 1] != 0x00 && data[at + 1] != 0xFF &&
            !(data[at + 1] >= 0xD0 && data[at + 1] <= 0xD7))
          break;
        ++at;
      }
    }
  }
  return 0;
}

bool decode_jpeg(const uint8_t* data, size_t byte_count, Picture* out) {
  if (picture_format(data, byte_count) != PictureFormat::jpeg) return false;
  jpeg_decompress_struct jpeg;
  ErrorManager errors;
  jpeg.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = fail;
  errors.base.emit_message = note_message;
  errors.data_damaged = false;
  Picture picture;
  bool ok = decode(&jpeg, &errors, data, byte_count, &picture);
  jpeg_destroy_decompress(&jpeg);
  if (ok) *out = std::move(picture);
  return ok;
}

}  // namespace platform
