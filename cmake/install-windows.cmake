# Installation of the Windows programs: xmas-demo.exe and xmplay.exe beside xmplayer.dll, the DLL's
# import library and the static library in lib/, the C headers in include/. Everything links the
# C and C++ run-times statically, so only DLLs that Windows ships are needed.
get_target_property(xmplayer_object_sources xmplayer SOURCES)
set(xmplayer_install_objects ${xmplayer_object_sources} $<TARGET_OBJECTS:xmas_platform_services>)
set(xmplayer_public_headers
    ${PROJECT_SOURCE_DIR}/player/include/xmplayer.h
    ${PROJECT_SOURCE_DIR}/player/include/xmplayer_render.h)

# The DLL exports the public C interface only: every player_* function the headers declare.
set(xmplayer_exports "")
foreach(header IN LISTS xmplayer_public_headers)
  file(READ ${header} header_text)
  string(REGEX MATCHALL "player_[a-z0-9_]+\\(" names "${header_text}")
  list(APPEND xmplayer_exports ${names})
endforeach()
list(TRANSFORM xmplayer_exports REPLACE "\\($" "")
list(REMOVE_DUPLICATES xmplayer_exports)
list(SORT xmplayer_exports)
list(JOIN xmplayer_exports "\n  " xmplayer_export_lines)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/xmplayer.def
     CONTENT "LIBRARY xmplayer.dll\nEXPORTS\n  ${xmplayer_export_lines}\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${xmplayer_public_headers})

add_library(xmplayer_shared SHARED ${xmplayer_install_objects} ${PROJECT_BINARY_DIR}/xmplayer.def)
set_target_properties(xmplayer_shared PROPERTIES OUTPUT_NAME xmplayer PREFIX "" IMPORT_PREFIX "lib"
                                                 LINKER_LANGUAGE CXX)
target_link_libraries(xmplayer_shared PRIVATE winmm Threads::Threads)

add_library(xmplayer_static STATIC ${xmplayer_install_objects})
set_target_properties(xmplayer_static PROPERTIES OUTPUT_NAME xmplayer LINKER_LANGUAGE CXX)

install(TARGETS xmas-demo xmplay xmplayer_shared RUNTIME DESTINATION . ARCHIVE DESTINATION lib)
install(TARGETS xmplayer_static ARCHIVE DESTINATION lib)
install(FILES ${xmplayer_public_headers} DESTINATION include)
