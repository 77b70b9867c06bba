# The tests of the Windows build: the player's tests and the golden outputs, with GoogleTest compiled
# for the target from the sources of Debian's googletest package. CTest runs each program through
# CMAKE_CROSSCOMPILING_EMULATOR (Wine) when the build machine is not Windows.
set(XMAS_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")

# GoogleTest builds with its own warning settings, not with ours.
get_directory_property(xmas_saved_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${XMAS_GTEST_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${xmas_saved_options}")

add_compile_definitions(_USE_MATH_DEFINES)  # M_PI and friends from <cmath>

# xmas_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s]): one GoogleTest program per
# subject, one CTest test each (cases are not listed one by one: listing would start Wine per program).
function(xmas_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;COMMAND;ENVIRONMENT" ${ARGN})
  if(T_COMMAND)
    return()  # whole-process tests drive Linux programs
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${name};windows;${T_LABELS}" TIMEOUT 600)
endfunction()

add_subdirectory(player)
add_subdirectory(golden)
xmas_add_test(thread_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/thread_test.cc LIBS xmas_platform_services)
xmas_add_test(backend_tables_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/backend_tables_test.cc
              LIBS xmas_platform_display)

# The installed programs as files and under Wine beside the Linux build's xmplay: one CTest test for each
# class of tests/windows/programs_test.py, which scripts/test-windows runs after setting Wine up (and
# `cmake --install` of this build, which scripts/build-windows does).
set(XMAS_LINUX_BUILD ${PROJECT_SOURCE_DIR}/build CACHE PATH "The Linux build whose xmplay the Windows renders are compared with")
find_program(XMAS_HOST_PYTHON python3 REQUIRED)
find_program(XMAS_PE_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(xmas_windows_target win32)
else()
  set(xmas_windows_target win64)
endif()
# name, test class [, serial]: playing in real time (waveOut) and the demo's window need the machine to
# themselves (Wine's waveOut was seen reading its loop ahead when the cores were loaded three times over),
# and the demo's runs end the Wine server.
set(xmas_windows_programs_tests
    "windows_files\;Files"
    "windows_compare_played\;ComparePlayed"
    "windows_renders\;Renders"
    "windows_utf8_names\;Utf8Names"
    "windows_wave_out\;WaveOut\;serial"
    "windows_demo_window\;Demo.test_window\;serial"
    "windows_demo_cancel\;Demo.test_cancel\;serial")
foreach(entry IN LISTS xmas_windows_programs_tests)
  list(GET entry 0 name)
  list(GET entry 1 selection)
  add_test(NAME ${name}
           COMMAND ${XMAS_HOST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/windows/programs_test.py
                   --target ${xmas_windows_target} --installed ${CMAKE_INSTALL_PREFIX}
                   --linux-build ${XMAS_LINUX_BUILD} --wine-run ${PROJECT_SOURCE_DIR}/scripts/wine-run
                   --objdump ${XMAS_PE_OBJDUMP} --source ${PROJECT_SOURCE_DIR}
                   --work ${CMAKE_CURRENT_BINARY_DIR}/programs-test-work ${selection})
  set_tests_properties(${name} PROPERTIES LABELS "${name};windows;windows_programs" TIMEOUT 900)
  if("serial" IN_LIST entry)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL ON)
  endif()
endforeach()
