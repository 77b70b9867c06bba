// Sample decoding in place: every length, so that the eight-at-a-time paths,
// their tails and the in-place widening meet each boundary.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "player/loader/sample_decode.h"

namespace {

// The rule: each value is the sum of the deltas so far, modulo 2^16;
// 8-bit deltas count 256 times.
std::vector<int16_t> running_sums(const std::vector<int32_t>& deltas, int scale) {
  std::vector<int16_t> out;
  uint16_t acc = 0;
  for (int32_t d : deltas) {
    acc = static_cast<uint16_t>(acc + static_cast<uint16_t>(d * scale));
    out.push_back(static_cast<int16_t>(acc));
  }
  return out;
}

TEST(SampleDecode, SixteenBitDeltasBecomeRunningSumsAtEveryLength) {
  std::mt19937 rng(3);
  for (uint32_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 64u, 1000u, 4099u}) {
    SCOPED_TRACE(length);
    std::vector<int32_t> deltas(length);
    for (auto& d : deltas) d = static_cast<int16_t>(rng());  // wraps around often
    std::vector<int16_t> data(length + 3, 0x5A5A);
    for (uint32_t j = 0; j < length; ++j) data[j] = static_cast<int16_t>(deltas[j]);
    xm::decode_16bit(data.data(), length);
    EXPECT_EQ(std::vector<int16_t>(data.begin(), data.begin() + length), running_sums(deltas, 1));
    EXPECT_EQ(data[length], 0x5A5A) << "wrote past the sample";
  }
}

TEST(SampleDecode, EightBitDeltasAreWidenedInPlaceAtEveryLength) {
  std::mt19937 rng(4);
  for (uint32_t length = 0; length <= 40; ++length) {
    SCOPED_TRACE(length);
    std::vector<int32_t> deltas(length);
    for (auto& d : deltas) d = static_cast<int8_t>(rng());
    // The packed bytes fill the first half of the block, as the loader reads them.
    std::vector<int16_t> data(length + 3, 0x5A5A);
    auto* bytes = reinterpret_cast<uint8_t*>(data.data());
    for (uint32_t j = 0; j < length; ++j) bytes[j] = static_cast<uint8_t>(deltas[j]);
    xm::decode_8bit(data.data(), length);
    EXPECT_EQ(std::vector<int16_t>(data.begin(), data.begin() + length), running_sums(deltas, 256));
    EXPECT_EQ(data[length], 0x5A5A) << "wrote past the sample";
  }
}

// The mixer bounds its sums by the peak: every value it may read counts,
// the three after the sample included.
TEST(SampleDecode, PeakIsTheLargestMagnitudeAmongTheValuesTheMixerReads) {
  static const struct {
    const char* label;
    std::vector<int16_t> values;  // length + 3
    uint16_t peak;
  } cases[] = {
      {"silence", {0, 0, 0, 0, 0}, 0},
      {"a negative value", {1, -5, 3, 0, 0}, 5},
      {"full-scale negative", {100, -32768, 0, 0, 0}, 32768},
      {"full-scale positive", {32767, 0, 0, 0, 0}, 32767},
      {"a value after the sample", {10, 20, -300, 0, 0}, 300},
      {"the last guard", {10, 20, 0, 0, 400}, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<int16_t> data = c.values;
    xm::Sample s{};
    s.length = static_cast<uint32_t>(data.size() - 3);
    s.data = data.data();
    xm::measure_peak(s);
    EXPECT_EQ(s.peak, c.peak);
  }
}

}  // namespace
