// The master-volume multipliers that player_set_volume chooses from.
#pragma once

#include <cstdint>

namespace xm {

constexpr uint32_t VOLUME_STEPS = 26;

// Steps of 2 dB up to unity (32768) at step 25: entry i = 32768 * 10^((i - 25) / 10),
// rounded. Entry 0 is 1, not 104: the output keeps only the top bits of
// sample * volume, so 1 silences every sample.
constexpr uint32_t VOLUME_TABLE[VOLUME_STEPS] = {
    1,    130,  164,  207,   260,   328,   413,   519,   654,   823,   1036,  1305,  1642,
    2068, 2603, 3277, 4125, 5193, 6538, 8231, 10362, 13045, 16423, 20675, 26029, 32768};

}  // namespace xm
