// Fixture for the player interface tests over the null sound device, which every build has.
// It keeps what the device plays, renders the same song offline, and waits.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/services/thread.h"
#include "platform/services/wave_out/null/null_wave_out.h"
#include "player/output/offline_render.h"
#include "tests/player/api_songs.h"
#include "xmplayer.h"

namespace api_test {

// The song rendered without a device, block by block, up to its end when it
// does not loop (the last block completed with silence, as the player does).
struct OfflineSong {
  std::vector<int16_t> samples;  // left, right, ...
  std::vector<uint32_t> levels;
  std::vector<uint32_t> row_orders;
};

inline OfflineSong render_offline(const std::vector<uint8_t>& file, uint32_t flags,
                                  uint32_t master_volume, size_t max_blocks,
                                  uint32_t rate = xm::OUTPUT_RATE, uint64_t muted_channels = 0) {
  OfflineSong out;
  auto p = std::make_unique<xm::Player>();
  p->master_volume.store(master_volume);
  p->muted_channels.store(muted_channels);
  if (!xm::offline_open(*p, file.data(), static_cast<uint32_t>(file.size()), flags | SRC_MEMORY)) {
    ADD_FAILURE() << "offline load failed";
    return out;
  }
  xm::set_output_rate(p->module, rate);
  for (size_t b = 0; b < max_blocks; ++b) {
    uint32_t index = p->next_block;
    int16_t frames[xm::BLOCK_FRAMES][2];
    xm::BlockResult r = xm::offline_render(*p, frames);
    if (r == xm::BlockResult::SONG_ENDED_NOTHING) break;
    out.samples.insert(out.samples.end(), &frames[0][0], &frames[0][0] + 2 * xm::BLOCK_FRAMES);
    out.levels.push_back(p->readout_ring[index].levels.load());
    out.row_orders.push_back(p->readout_ring[index].row_order.load());
    if (r == xm::BlockResult::SONG_ENDED_AFTER_THIS) break;
  }
  xm::offline_close(*p);
  return out;
}

class PlayerApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::select_wave_out_backend(platform::null_wave_out());
    device_ = {};
    device_.heard = heard;
    device_.heard_argument = this;
    platform::set_null_wave_out(device_);
  }

  // A device that takes 100 ms per 256 frames: the read-outs describe block 0
  // for at least 300 ms after player_play, however slow the machine.
  void slow_device() {
    device_.ms_per_chunk = 100;
    platform::set_null_wave_out(device_);
  }
  // No sound device at all.
  void no_device(bool missing) {
    device_.refuse_open = missing;
    platform::set_null_wave_out(device_);
  }
  void TearDown() override {
    player_stop();
    platform::set_null_wave_out({});
  }

  // Each play opens the device anew, and its capture starts empty.
  void* play(const std::vector<uint8_t>& file, uint32_t flags = 0) {
    forget_capture();
    return player_play(file.data(), static_cast<uint32_t>(file.size()), flags | SRC_MEMORY);
  }

  static std::string title() {
    char buffer[24];
    return player_title(buffer);
  }

  static void expect_idle(const char* when) {
    EXPECT_EQ(player_levels(), 0u) << when;
    EXPECT_EQ(player_row_order(), 0u) << when;
    EXPECT_EQ(player_elapsed_ms(), 0u) << when;
    EXPECT_EQ(title(), "") << when;
    uint16_t wide[21];
    wide[0] = 0xFFFF;
    EXPECT_EQ(player_title_wide(wide)[0], 0u) << when;
  }

  // Polls until done() holds; false after the time-out.
  static bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pause_ms(2);
    }
    return true;
  }

  // The platform's sleep: on the web, where the device plays between this thread's calls, it gives
  // the device its turn.
  static void pause_ms(uint32_t milliseconds) { platform::sleep_ms(milliseconds); }

  // The 16-bit samples the device played since the last play, in order.
  std::vector<int16_t> capture() {
    std::lock_guard<std::mutex> hold(capture_lock_);
    return capture_;
  }

  void forget_capture() {
    std::lock_guard<std::mutex> hold(capture_lock_);
    capture_.clear();
  }

 private:
  static void heard(void* argument, const uint8_t* bytes, uint32_t byte_count) {
    auto& self = *static_cast<PlayerApiTest*>(argument);
    std::lock_guard<std::mutex> hold(self.capture_lock_);
    size_t at = self.capture_.size();
    self.capture_.resize(at + byte_count / 2);
    std::memcpy(self.capture_.data() + at, bytes, byte_count / 2 * 2);
  }

  platform::NullWaveOutSettings device_;
  std::mutex capture_lock_;
  std::vector<int16_t> capture_;
};

}  // namespace api_test
