# The one place where a build chooses its back ends: for each platform, the folder of each subsystem's
# back end. Every subsystem is a table of operations (its contract header names it); each back end
# fills one in its folder with designated initialisers and names it <folder>_<subsystem>(). The code
# above platform/ never learns which one runs.
#
#   subsystem  contract                                  back end
#   display    platform/display/backend.h                display/<folder>/<folder>_display.cc
#   wave_out   platform/services/wave_out/backend.h      services/wave_out/<folder>/<folder>_wave_out.cc
#   resources  platform/services/resource/backend.h      services/resource/<folder>/<folder>_resources.cc
#   heap       platform/services/heap/backend.h          services/heap/<folder>/<folder>_heap.cc
#   file       platform/services/file/backend.h          services/file/<folder>/<folder>_file.cc
#   thread     platform/services/thread/backend.h        services/thread/<folder>/<folder>_thread.cc
#
# Built in every build besides, for tests and runs without a screen or a sound device, and chosen at
# run time (select_display_backend, select_wave_out_backend): display/headless/, wave_out/null/; the
# controls tests steer them with are in their own headers (headless_display.h, null_wave_out.h).
# The clock and the keys of win32_stand_ins.h are no back end: the services' monotonic clock and the
# display back end's Escape key serve on every platform.
#                              display  wave_out  resources  heap   file   thread
set(xmas_backends_sdl2         sdl2     sdl2      linked     posix  posix  posix)
set(xmas_backends_win32        win32    win32     win32      win32  win32  win32)
set(xmas_backends_web          web      web       linked     posix  posix  web)
set(xmas_backend_subsystems    display  wave_out  resources  heap   file   thread)

if(NOT DEFINED xmas_backends_${XMAS_PLATFORM})
  message(FATAL_ERROR "no back ends for XMAS_PLATFORM '${XMAS_PLATFORM}' (sdl2, win32 or web)")
endif()
foreach(subsystem IN LISTS xmas_backend_subsystems)
  list(FIND xmas_backend_subsystems ${subsystem} index)
  list(GET xmas_backends_${XMAS_PLATFORM} ${index} XMAS_BACKEND_${subsystem})
endforeach()

# xmas_default_backend(<sources var> <subsystem> <contract header> <table type> <name>): makes the file
# that defines default_<name>_backend(), the accessor the subsystem's core calls, returning this build's
# table; one file per subsystem, so that a library taking some subsystems needs no others.
function(xmas_default_backend sources subsystem header type name)
  set(folder ${XMAS_BACKEND_${subsystem}})
  set(file ${CMAKE_CURRENT_BINARY_DIR}/default_${name}_backend.cc)
  file(CONFIGURE OUTPUT ${file} @ONLY CONTENT
"// This build's ${name} back end, as platform/backends.cmake chose it (a file made by CMake).
#include \"${header}\"

namespace platform {

const ${type}& default_${name}_backend() { return ${folder}_${subsystem}(); }

}  // namespace platform
")
  set(${sources} ${${sources}} ${file} PARENT_SCOPE)
endfunction()
