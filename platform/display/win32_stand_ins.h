// Stand-ins for the two Windows calls the demo makes directly: the millisecond clock and the Escape key.
#pragma once

#include <cstdint>

namespace platform {

constexpr int VK_ESCAPE = 0x1B;

// Milliseconds of a monotonic clock; wraps at 2^32.
uint32_t timeGetTime();

// For VK_ESCAPE: bit 15 while the key is down, bit 0 when it was pressed since the previous query
// (also while another window has the focus, where the system lets us read the global key map).
// Other keys read 0.
int16_t GetAsyncKeyState(int virtual_key);

}  // namespace platform
