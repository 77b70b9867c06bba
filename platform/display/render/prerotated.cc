// Preparing a rotated draw once per angle, and drawing the prepared rows with the fastest span blend.
#include "platform/display/render/prerotated.h"

#include <algorithm>
#include <cmath>

#include "platform/display/render/span_blend.h"

namespace platform {
namespace {

constexpr uint32_t NOT_COVERED = 0xFFFFFFFFu;  // a canvas pixel the turned quad does not reach
constexpr uint32_t KEY_TEXEL = 0xFFFFFFFEu;    // an index-picture texel that stands for a key texel

}  // namespace

bool prerotate(const Image& image, uint32_t key, Rotation rotation, const TexelBounds* bounds, Prerotated* out) {
  *out = Prerotated{};
  const int64_t w = image.width, h = image.height;
  if (w <= 0 || h <= 0 || w * h > MAX_PREROTATED_TEXELS) return false;
  // The draw itself, once, of a picture of texel indices onto a canvas where the quad cannot be clipped:
  // every pixel then names the texel it shows, exactly as draw_rotated maps it.
  std::vector<uint32_t> indices(static_cast<size_t>(w * h));
  for (size_t i = 0; i < indices.size(); ++i) {
    const uint32_t texel = image.pixels[i];
    if (texel != key && (texel >> 24) != 0) return false;  // would read as LEFT_OUT
    indices[i] = texel == key ? KEY_TEXEL : static_cast<uint32_t>(i);
  }
  // draw_rotated visits rows within half the turned quad's height plus 2 of the centre, and covered
  // pixels lie within half the diagonal of it: a margin of half the diagonal plus 4 holds them all.
  const int64_t margin = static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(w * w + h * h)) / 2)) + 4;
  const int64_t side_x = w + 2 * margin, side_y = h + 2 * margin;
  std::vector<uint32_t> canvas(static_cast<size_t>(side_x * side_y), NOT_COVERED);
  const Surface surface{canvas.data(), static_cast<int>(side_x), static_cast<int>(side_y), static_cast<int>(side_x)};
  draw_rotated(surface, Image{indices.data(), image.width, image.height}, NOT_COVERED, static_cast<int>(margin),
               static_cast<int>(margin), rotation, 255, bounds);

  for (int64_t row = 0; row < side_y; ++row) {
    const uint32_t* line = canvas.data() + row * side_x;
    int64_t first = 0, last = side_x - 1;
    while (first <= last && line[first] >= KEY_TEXEL) ++first;
    while (last >= first && line[last] >= KEY_TEXEL) --last;
    if (first > last) {
      if (!out->rows.empty()) out->rows.push_back(PrerotatedRow{});
      continue;
    }
    if (out->rows.empty()) out->top = static_cast<int32_t>(row - margin);
    // Rows are padded with left-out texels to whole groups of eight, so that an unclipped row is blended
    // by the widest loop alone; the padding leaves its pixels as they are.
    const int64_t count = last - first + 1, padded = (count + 7) / 8 * 8;
    out->rows.push_back(PrerotatedRow{static_cast<int32_t>(first - margin), static_cast<int32_t>(padded),
                                      static_cast<uint32_t>(out->texels.size())});
    for (int64_t col = first; col <= last; ++col)
      out->texels.push_back(line[col] >= KEY_TEXEL ? LEFT_OUT : image.pixels[line[col]]);
    out->texels.insert(out->texels.end(), static_cast<size_t>(padded - count), LEFT_OUT);
  }
  while (!out->rows.empty() && out->rows.back().count == 0) out->rows.pop_back();
  out->rows.shrink_to_fit();
  out->texels.shrink_to_fit();
  return true;
}

void draw_prerotated(const Surface& target, const Prerotated& prepared, int x, int y, int opacity) {
  if (opacity <= 0 || prepared.rows.empty()) return;
  const uint32_t alpha = static_cast<uint32_t>(std::min(opacity, 255));
  const SpansBlendFn blend = spans_blend_best();
  const int64_t top = int64_t{y} + prepared.top;
  const int64_t row_count = static_cast<int64_t>(prepared.rows.size());
  const int64_t first_row = std::max<int64_t>(0, -top), end_row = std::min<int64_t>(row_count, target.height - top);
  // Handed to the blend in batches, so that its set-up is paid once for many rows.
  constexpr int BATCH = 64;
  BlendSpan spans[BATCH];
  int span_count = 0;
  for (int64_t r = first_row; r < end_row; ++r) {
    const PrerotatedRow& row = prepared.rows[static_cast<size_t>(r)];
    if (row.count == 0) continue;
    const int64_t start = int64_t{x} + row.first;
    const int64_t from = std::max<int64_t>(start, 0), to = std::min<int64_t>(start + row.count, target.width);
    if (from >= to) continue;
    spans[span_count++] = BlendSpan{prepared.texels.data() + row.offset + (from - start),
                                    target.pixels + (top + r) * target.pitch + from, static_cast<int>(to - from)};
    if (span_count == BATCH) {
      blend(spans, span_count, alpha);
      span_count = 0;
    }
  }
  if (span_count > 0) blend(spans, span_count, alpha);
}

}  // namespace platform
