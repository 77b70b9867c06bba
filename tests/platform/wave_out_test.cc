// Wave output through SDL's disk driver: the looping buffer, the position, reset and close.
#include "platform/services/wave_out.h"

#include "platform/services/wave_out/null/null_wave_out.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

constexpr WaveFormat STEREO_16 = {WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};

class WaveOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    capture_path_ = ::testing::TempDir() + "wave_out_capture_" + std::to_string(getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture_path_.c_str(), 1);
  }
  void TearDown() override {
    wave_out_close(out_);
    unlink(capture_path_.c_str());
  }

  std::vector<uint8_t> capture() const {
    std::ifstream in(capture_path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  bool wait_for_position(uint32_t byte_count) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (wave_out_position(out_) < byte_count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  std::string capture_path_;
  WaveOut out_{};
};

TEST_F(WaveOutTest, OpenRefusesWhatItCannotPlay) {
  static const struct {
    const char* name;
    const char* driver;
    WaveFormat format;
  } cases[] = {
      {"8-bit", "disk", {WAVE_FORMAT_PCM, 2, 48000, 96000, 2, 8, 0}},
      {"not PCM", "disk", {3, 2, 48000, 384000, 8, 16, 0}},
      {"no channels", "disk", {WAVE_FORMAT_PCM, 0, 48000, 0, 0, 16, 0}},
      {"no such driver", "no-such-driver", STEREO_16},
  };
  for (const auto& c : cases) {
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    EXPECT_FALSE(wave_out_open(out_, c.format)) << c.name;
    EXPECT_EQ(out_.backend_device, 0u) << c.name;
    EXPECT_FALSE(wave_out_start_loop(out_, reinterpret_cast<const uint8_t*>("abcd"), 4)) << c.name;
    wave_out_close(out_);
  }
}

TEST_F(WaveOutTest, PlaysTheBufferInALoopAndCountsTheBytes) {
  // Non-zero bytes that differ between passes' neighbours, so that the loop
  // can be told apart from the silence the device plays before the start.
  std::vector<uint8_t> buffer(4096);
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(1 + i % 251);

  ASSERT_TRUE(wave_out_open(out_, STEREO_16));
  EXPECT_EQ(wave_out_position(out_), 0u);
  ASSERT_TRUE(wave_out_start_loop(out_, buffer.data(), static_cast<uint32_t>(buffer.size())));
  EXPECT_FALSE(wave_out_start_loop(out_, buffer.data(), 4096)) << "already playing";

  uint32_t previous = 0;
  for (uint32_t pass = 1; pass <= 3; ++pass) {
    ASSERT_TRUE(wait_for_position(pass * 4096)) << "pass " << pass;
    uint32_t now = wave_out_position(out_);
    EXPECT_GE(now, previous);
    EXPECT_EQ(now % 4, 0u) << "whole frames only";
    previous = now;
  }
  wave_out_reset(out_);
  EXPECT_EQ(wave_out_position(out_), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(wave_out_position(out_), 0u) << "nothing plays after a reset";
  wave_out_close(out_);

  std::vector<uint8_t> heard = capture();
  size_t start = 0;
  while (start < heard.size() && heard[start] == 0) ++start;
  ASSERT_GE(heard.size() - start, 3 * buffer.size());
  for (size_t i = 0; i < 3 * buffer.size(); ++i) {
    ASSERT_EQ(heard[start + i], buffer[i % buffer.size()]) << "byte " << i;
  }
}

TEST_F(WaveOutTest, RestartsAfterResetAndClosesOnce) {
  std::vector<uint8_t> buffer(1024, 7);
  ASSERT_TRUE(wave_out_open(out_, STEREO_16));
  ASSERT_TRUE(wave_out_start_loop(out_, buffer.data(), 1024));
  ASSERT_TRUE(wait_for_position(1024));
  wave_out_reset(out_);
  wave_out_reset(out_);
  EXPECT_FALSE(wave_out_start_loop(out_, buffer.data(), 1022)) << "not whole frames";
  ASSERT_TRUE(wave_out_start_loop(out_, buffer.data(), 1024));
  ASSERT_TRUE(wait_for_position(2048));
  wave_out_close(out_);
  wave_out_close(out_);
  EXPECT_EQ(wave_out_position(out_), 0u);
  wave_out_reset(out_);
}

// A writer rewriting the loop block after block, far faster than the device plays it, while the device
// (the null one, five times the real rate) comes round again and again: each piece the device hears is
// one block's value, or silence where it came upon bytes being rewritten, never half old and half new.
// Under ThreadSanitizer this also shows that the two never touch the same bytes at once.
TEST(WaveOutLoop, ADeviceComingRoundToBytesBeingRewrittenPlaysSilenceThere) {
  constexpr uint32_t BLOCK = 4096;
  constexpr uint32_t LOOP = 4 * BLOCK;
  struct Heard {
    std::atomic<uint32_t> pieces{0};
    std::atomic<uint32_t> torn{0};
  } heard;
  NullWaveOutSettings device;
  device.ms_per_chunk = 1;
  device.heard_argument = &heard;
  device.heard = [](void* argument, const uint8_t* bytes, uint32_t count) {
    auto& h = *static_cast<Heard*>(argument);
    // A piece lies within one block: all of it is the block's value, or silence.
    for (uint32_t i = 1; i < count; ++i) {
      if (bytes[i] != bytes[0]) {
        h.torn.fetch_add(1, std::memory_order_relaxed);
        break;
      }
    }
    h.pieces.fetch_add(1, std::memory_order_relaxed);
  };
  set_null_wave_out(device);
  select_wave_out_backend(null_wave_out());

  static uint8_t loop[LOOP];
  std::memset(loop, 1, LOOP);
  WaveOut out{};
  ASSERT_TRUE(wave_out_open(out, STEREO_16));
  ASSERT_TRUE(wave_out_start_loop(out, loop, LOOP));
  uint8_t value = 1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (heard.pieces.load(std::memory_order_relaxed) < 400 && std::chrono::steady_clock::now() < deadline) {
    for (uint32_t block = 0; block < LOOP / BLOCK; ++block) {
      value = value == 255 ? 1 : value + 1;
      wave_out_begin_write(out, block * BLOCK, BLOCK);
      // Byte by byte, so that a copy taken meanwhile would be half old and half new.
      for (uint32_t i = 0; i < BLOCK; ++i) reinterpret_cast<volatile uint8_t*>(loop)[block * BLOCK + i] = value;
      wave_out_commit(out);
    }
  }
  wave_out_close(out);
  set_null_wave_out({});
  select_wave_out_backend(default_wave_out_backend());
  ASSERT_GE(heard.pieces.load(), 400u);
  EXPECT_EQ(heard.torn.load(), 0u) << "pieces copied while their bytes were rewritten";
}

}  // namespace
}  // namespace platform
