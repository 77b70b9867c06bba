# Cross-compiling for x86-64 Windows (PE32+) with Debian's MinGW-w64.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(XMAS_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
