// Blending one row of prepared texels over the destination: a portable, an SSE2 and an AVX2 version,
// the same pixels bit for bit, the fastest chosen once for the processor.
#pragma once

#include <cstdint>

namespace platform {

// Marks a prepared texel that is left out (a key texel inside a span); drawn texels are 0x00RRGGBB.
constexpr uint32_t LEFT_OUT = 0xFF000000u;

// to[i] = blend_pixel(from[i], to[i], alpha) for i < count, except where from[i] is LEFT_OUT (to[i] stays);
// alpha 1..255, 255 stores from[i] as it is.
using SpanBlendFn = void (*)(const uint32_t* from, uint32_t* to, int count, uint32_t alpha);

// Many rows at once, each as SpanBlendFn blends it: the set-up is paid once, not for every short row.
struct BlendSpan {
  const uint32_t* from;
  uint32_t* to;
  int count;
};
using SpansBlendFn = void (*)(const BlendSpan* spans, int span_count, uint32_t alpha);

void span_blend_portable(const uint32_t* from, uint32_t* to, int count, uint32_t alpha);
// Null where the processor or the build lacks the instructions.
SpanBlendFn span_blend_sse2_if_supported();
SpanBlendFn span_blend_avx2_if_supported();
// The fastest version this processor runs; the many-row one is the same code.
SpanBlendFn span_blend_best();
SpansBlendFn spans_blend_best();

}  // namespace platform
