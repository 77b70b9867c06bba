// Keeping a frame's draws and running them band by band.
#include "platform/display/render/draw_list.h"

#include <algorithm>
#include <cstdlib>

namespace platform {
namespace {

void paint(const DrawCommand& c, const Surface& target, int y) {
  switch (c.kind) {
    case DrawCommand::Kind::opaque: draw_opaque(target, c.image, c.x, y); break;
    case DrawCommand::Kind::keyed:
      if (c.runs != nullptr)
        draw_keyed_runs(target, c.image, *c.runs, c.x, y);
      else
        draw_keyed(target, c.image, c.key, c.x, y);
      break;
    case DrawCommand::Kind::rotated:
      draw_rotated(target, c.image, c.key, c.x, y, c.rotation, c.opacity, c.bounds);
      break;
    case DrawCommand::Kind::prerotated: draw_prerotated(target, *c.prepared, c.x, y, c.opacity); break;
  }
}

}  // namespace

RowRange rows_painted(const DrawCommand& c, const Surface& target) {
  RowRange rows;
  switch (c.kind) {
    case DrawCommand::Kind::opaque:
    case DrawCommand::Kind::keyed:
      rows = {c.y, int64_t{c.y} + c.image.height};
      break;
    case DrawCommand::Kind::rotated: {
      // Wider than the rows draw_rotated visits (half the turned quad's height plus 2 about its centre).
      const int64_t s = std::abs(int64_t{c.rotation.sin_fp}), co = std::abs(int64_t{c.rotation.cos_fp});
      const int64_t reach = ((s * c.image.width + co * c.image.height) >> 17) + 3;
      const int64_t centre = int64_t{c.y} + c.image.height / 2;
      rows = {centre - reach, centre + reach + 1};
      break;
    }
    case DrawCommand::Kind::prerotated:
      rows.first = int64_t{c.y} + c.prepared->top;
      rows.end = rows.first + static_cast<int64_t>(c.prepared->rows.size());
      break;
  }
  rows.first = std::max<int64_t>(rows.first, 0);
  rows.end = std::min<int64_t>(rows.end, target.height);
  return rows;
}

void DrawList::add(const DrawCommand& command, const Surface& target) {
  const RowRange rows = rows_painted(command, target);
  if (rows.first >= rows.end) return;
  commands_.push_back(Kept{command, static_cast<int32_t>(rows.first / BAND_ROWS),
                           static_cast<int32_t>((rows.end - 1) / BAND_ROWS)});
}

void DrawList::run(const Surface& target) {
  if (commands_.empty()) return;
  const int band_count = (target.height + BAND_ROWS - 1) / BAND_ROWS;
  // A counting sort by band that keeps the drawing order within each band.
  starts_.assign(static_cast<size_t>(band_count) + 1, 0);
  for (const Kept& kept : commands_)
    for (int32_t b = kept.first_band; b <= kept.last_band; ++b) ++starts_[static_cast<size_t>(b) + 1];
  for (int b = 0; b < band_count; ++b) starts_[b + 1] += starts_[b];
  entries_.resize(starts_[band_count]);
  std::vector<uint32_t>& next = starts_;  // each band's fill position, moved back to its start below
  for (uint32_t i = 0; i < commands_.size(); ++i)
    for (int32_t b = commands_[i].first_band; b <= commands_[i].last_band; ++b) entries_[next[b]++] = i;
  // Band b's fill position has reached band b + 1's start: shift them back by one band.
  for (int b = band_count; b > 0; --b) starts_[b] = starts_[b - 1];
  starts_[0] = 0;

  for (int b = 0; b < band_count; ++b) {
    const int top = b * BAND_ROWS;
    const Surface band{target.pixels + static_cast<int64_t>(top) * target.pitch, target.width,
                       std::min(BAND_ROWS, target.height - top), target.pitch};
    for (uint32_t e = starts_[b]; e < starts_[b + 1]; ++e) {
      const DrawCommand& c = commands_[entries_[e]].command;
      paint(c, band, c.y - top);
    }
  }
  commands_.clear();
}

void DrawList::discard() { commands_.clear(); }

}  // namespace platform
