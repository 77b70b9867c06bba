# What only the Windows programs have: the demo in the GUI subsystem with its music as a resource,
# and the tests run under Wine when this machine is not Windows.
target_sources(xmas-demo PRIVATE ${PROJECT_SOURCE_DIR}/cmake/windows/xmas-demo.rc)
set_source_files_properties(${PROJECT_SOURCE_DIR}/cmake/windows/xmas-demo.rc PROPERTIES
  OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/demo/assets/music.xm)
# windres finds the module through the include path, which holds the source root.
target_include_directories(xmas-demo PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(xmas-demo PROPERTIES WIN32_EXECUTABLE ON)
