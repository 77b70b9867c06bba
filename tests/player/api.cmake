# Player interface and audio output: headless through SDL's disk audio driver.
xmas_add_test(api_interface_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/api_interface_test.cc
  LIBS xmplayer xm_writer)
xmas_add_test(api_device_output_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/api_device_output_test.cc
  LIBS xmplayer xm_writer)
xmas_add_test(api_stress_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/api_stress_test.cc
  LIBS xmplayer xm_writer)
