# Cross-compiling for 32-bit x86 Windows (PE32) with Debian's MinGW-w64.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(XMAS_MINGW_TRIPLE i686-w64-mingw32)
# SSE2 instead of the x87 unit, so that floating point rounds exactly as on x86-64.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
