# Song sources, the heap and resource stand-ins, and the XM loader.
xmas_add_test(loader_test
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/loader_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/loader_robustness_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/source_test.cc
  LIBS xmplayer_model xmplayer_source xmplayer_loader xmas_platform_services xm_writer)
