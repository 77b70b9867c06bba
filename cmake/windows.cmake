# What only the Windows programs have: the demo in the GUI subsystem with its music as a resource,
# xmplay with a manifest that asks for UTF-8 as its ANSI code page, and the tests run under Wine when
# this machine is not Windows.
target_sources(xmas-demo PRIVATE ${PROJECT_SOURCE_DIR}/cmake/windows/xmas-demo.rc)
set_source_files_properties(${PROJECT_SOURCE_DIR}/cmake/windows/xmas-demo.rc PROPERTIES
  OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/demo/assets/music.xm)
# windres finds the module through the include path, which holds the source root.
target_include_directories(xmas-demo PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(xmas-demo PROPERTIES WIN32_EXECUTABLE ON)
target_sources(xmplay PRIVATE ${PROJECT_SOURCE_DIR}/cmake/windows/xmplay.rc)
set_source_files_properties(${PROJECT_SOURCE_DIR}/cmake/windows/xmplay.rc PROPERTIES
  OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/windows/xmplay.manifest)
