# Installation: xmas-demo, xmplay, and the player library for other C and C++
# programs - shared and static, each complete on its own (the platform
# services inside, SDL2 and threads as dependencies), with its headers, a
# relocatable pkg-config file and a CMake package; beside it the render-only
# library xmplayer-render (xmplayer_render.h only, no SDL2).
if(XMAS_PLATFORM STREQUAL "win32")
  include(${CMAKE_CURRENT_LIST_DIR}/install-windows.cmake)
  return()
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
find_package(SDL2 REQUIRED)

# The library's version is the one its header declares.
file(STRINGS ${PROJECT_SOURCE_DIR}/player/include/xmplayer.h xmplayer_version_lines
     REGEX "^#define XMPLAYER_VERSION_(MAJOR|MINOR|PATCH) ")
foreach(part MAJOR MINOR PATCH)
  string(REGEX REPLACE ".*XMPLAYER_VERSION_${part} ([0-9]+).*" "\\1" XMPLAYER_VERSION_${part} "${xmplayer_version_lines}")
endforeach()
set(XMPLAYER_VERSION ${XMPLAYER_VERSION_MAJOR}.${XMPLAYER_VERSION_MINOR}.${XMPLAYER_VERSION_PATCH})

# The in-tree xmplayer is the player's object libraries; the installed
# libraries are the same objects plus those of the platform services.
get_target_property(xmplayer_object_sources xmplayer SOURCES)
set(xmplayer_install_objects ${xmplayer_object_sources} $<TARGET_OBJECTS:xmas_platform_services>)

# The render-only library: the same objects without the real-time player
# (device, streaming thread and the calls of xmplayer.h that use them), so
# that it needs neither SDL2 nor an audio device.
set(xmplayer_render_objects
    $<TARGET_OBJECTS:xmplayer_model> $<TARGET_OBJECTS:xmplayer_source> $<TARGET_OBJECTS:xmplayer_loader>
    $<TARGET_OBJECTS:xmplayer_voice> $<TARGET_OBJECTS:xmplayer_sequencer>
    $<FILTER:$<FILTER:$<TARGET_OBJECTS:xmplayer_output>,EXCLUDE,/playback[.]cc>,EXCLUDE,/stream_thread[.]cc>
    $<FILTER:$<TARGET_OBJECTS:xmplayer_api>,INCLUDE,/render_api[.]cc>
    $<FILTER:$<TARGET_OBJECTS:xmplayer_api>,INCLUDE,/version[.]cc>
    $<FILTER:$<FILTER:$<TARGET_OBJECTS:xmas_platform_services>,EXCLUDE,wave_out>,EXCLUDE,thread>)
set(xmplayer_public_headers
    ${PROJECT_SOURCE_DIR}/player/include/xmplayer.h
    ${PROJECT_SOURCE_DIR}/player/include/xmplayer_render.h)

add_library(xmplayer_shared SHARED ${xmplayer_install_objects})
set_target_properties(xmplayer_shared PROPERTIES
  OUTPUT_NAME xmplayer VERSION ${XMPLAYER_VERSION} SOVERSION ${XMPLAYER_VERSION_MAJOR}
  EXPORT_NAME xmplayer LINKER_LANGUAGE CXX
  LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/xmplayer.map)
target_link_options(xmplayer_shared PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/xmplayer.map)
if(NOT XMAS_SANITIZE)
  # With clang's sanitizers the run-time comes with the executable instead.
  target_link_options(xmplayer_shared PRIVATE -Wl,--no-undefined)
endif()
target_link_libraries(xmplayer_shared PRIVATE SDL2::SDL2 Threads::Threads)
target_include_directories(xmplayer_shared INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

add_library(xmplayer_static STATIC ${xmplayer_install_objects})
set_target_properties(xmplayer_static PROPERTIES OUTPUT_NAME xmplayer EXPORT_NAME xmplayer_static
                                                 LINKER_LANGUAGE CXX)
# A C program links with the C compiler, so the C++ run-time is named too.
target_link_libraries(xmplayer_static INTERFACE SDL2::SDL2 Threads::Threads stdc++ m)
target_include_directories(xmplayer_static INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

add_library(xmplayer_render_shared SHARED ${xmplayer_render_objects})
set_target_properties(xmplayer_render_shared PROPERTIES
  OUTPUT_NAME xmplayer-render VERSION ${XMPLAYER_VERSION} SOVERSION ${XMPLAYER_VERSION_MAJOR}
  EXPORT_NAME xmplayer_render LINKER_LANGUAGE CXX
  LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/xmplayer.map)
target_link_options(xmplayer_render_shared PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/xmplayer.map)
if(NOT XMAS_SANITIZE)
  target_link_options(xmplayer_render_shared PRIVATE -Wl,--no-undefined)
endif()
target_link_libraries(xmplayer_render_shared PRIVATE Threads::Threads)
target_include_directories(xmplayer_render_shared INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

add_library(xmplayer_render_static STATIC ${xmplayer_render_objects})
set_target_properties(xmplayer_render_static PROPERTIES OUTPUT_NAME xmplayer-render
                                                        EXPORT_NAME xmplayer_render_static LINKER_LANGUAGE CXX)
target_link_libraries(xmplayer_render_static INTERFACE Threads::Threads stdc++ m)
target_include_directories(xmplayer_render_static INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS xmas-demo xmplay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# xmplay's audio module, which it finds from its own folder (../lib/xmplay).
install(TARGETS xmplay_audio LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/xmplay)
install(FILES ${PROJECT_SOURCE_DIR}/tools/xmplay/xmplay.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/demo/xmas-demo.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(TARGETS xmplayer_shared xmplayer_static xmplayer_render_shared xmplayer_render_static EXPORT xmplayerTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${xmplayer_public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# pkg-config finds the prefix from where the file lies, so the install can move.
file(RELATIVE_PATH XMPLAYER_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" XMPLAYER_PC_TO_PREFIX "${XMPLAYER_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/xmplayer.pc.in ${PROJECT_BINARY_DIR}/xmplayer.pc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/xmplayer-render.pc.in ${PROJECT_BINARY_DIR}/xmplayer-render.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/xmplayer.pc ${PROJECT_BINARY_DIR}/xmplayer-render.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(xmplayer_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/xmplayer)
install(EXPORT xmplayerTargets NAMESPACE xmplayer:: DESTINATION ${xmplayer_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/xmplayerConfig.cmake.in
  ${PROJECT_BINARY_DIR}/xmplayerConfig.cmake INSTALL_DESTINATION ${xmplayer_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/xmplayerConfigVersion.cmake
  VERSION ${XMPLAYER_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/xmplayerConfig.cmake ${PROJECT_BINARY_DIR}/xmplayerConfigVersion.cmake
  DESTINATION ${xmplayer_cmake_dir})
