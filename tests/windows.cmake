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
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${name};windows;${T_LABELS}" TIMEOUT 600)
endfunction()

add_subdirectory(player)
add_subdirectory(golden)
xmas_add_test(thread_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/thread_test.cc LIBS xmas_platform_services)
xmas_add_test(backend_tables_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/backend_tables_test.cc
              LIBS xmas_platform_display)
