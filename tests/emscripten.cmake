# The tests of the browser build: the real-time player's interface over the null sound device and the
# render interface, compiled with emcc and run under node (CMAKE_CROSSCOMPILING_EMULATOR, which
# emscripten's toolchain sets), with GoogleTest compiled from the sources of Debian's googletest package.
# They run as the pages do, on one thread, the player refilled by the device's listener; Asyncify
# lets a test's sleep hand node's event loop to the device, as a page's sleep hands the browser's.
# Only these programs, and the check of the web's back-end tables: the other player tests check nothing
# that differs in the browser build.
set(xmas_web_tests api_interface_test api_device_output_test api_seek_test api_stress_test render_api_test
    backend_tables_test)
# Programs whose every case needs a second thread, which the web does not have: each case skips itself
# with the reason, and CTest reports the program skipped.
set(xmas_web_skipped_tests api_stress_test)
set(XMAS_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")

# GoogleTest builds with its own warning settings, not with ours, and without threads, as the pages.
get_directory_property(xmas_saved_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${XMAS_GTEST_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${xmas_saved_options}")

# xmas_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s]): one CTest test for each of
# the programs above (listing their cases would start node once more per program); the others are
# targets only, built on request.
function(xmas_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;COMMAND;ENVIRONMENT" ${ARGN})
  if(T_COMMAND)
    return()  # whole-process tests drive Linux programs
  endif()
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/emscripten_test_main.cc)
  if(NOT name IN_LIST xmas_web_tests)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # Exits with the tests' status once they are done; the memory grows with the songs. The program is
  # compiled as it loads: this emscripten would fetch() it asynchronously, which node's fetch cannot
  # do from a file. The objects are optimised as the pages' are; the link's whole-program pass only
  # at -O1: at -O3 it takes some 25 s per program after Asyncify, at -O1 some 3 s.
  target_link_options(${name} PRIVATE -O1 -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
                      -sWASM_ASYNC_COMPILATION=0 -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536)
  if(name IN_LIST xmas_web_tests)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${name};web;${T_LABELS}" TIMEOUT 300)
    if(name IN_LIST xmas_web_skipped_tests)
      set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\] [0-9]+ test")
    endif()
  endif()
endfunction()

add_subdirectory(player)
xmas_add_test(backend_tables_test SOURCES ${PROJECT_SOURCE_DIR}/tests/platform/backend_tables_test.cc
              LIBS xmas_platform_display)
