// timeGetTime and GetAsyncKeyState: on Windows, the system's own.
#include "platform/display/win32_stand_ins.h"

#include <windows.h>

namespace platform {

uint32_t timeGetTime() { return ::timeGetTime(); }

int16_t GetAsyncKeyState(int virtual_key) { return static_cast<int16_t>(::GetAsyncKeyState(virtual_key)); }

}  // namespace platform
