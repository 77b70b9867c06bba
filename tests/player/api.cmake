# Player interface and audio output: headless through SDL's disk audio driver.
xmas_add_test(api_interface_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/api_interface_test.cc ${CMAKE_CURRENT_SOURCE_DIR}/api_c_caller.c
  LIBS xmplayer xm_writer)
xmas_add_test(api_device_output_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/api_device_output_test.cc
  LIBS xmplayer xm_writer)
xmas_add_test(api_stress_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/api_stress_test.cc
  LIBS xmplayer xm_writer)
# The wave-output and thread stand-ins under the streaming (sources beside the other platform tests).
xmas_add_test(wave_out_test
  SOURCES ${PROJECT_SOURCE_DIR}/tests/platform/wave_out_test.cc
  LIBS xmas_platform_services)
xmas_add_test(thread_test
  SOURCES ${PROJECT_SOURCE_DIR}/tests/platform/thread_test.cc
  LIBS xmas_platform_services)
