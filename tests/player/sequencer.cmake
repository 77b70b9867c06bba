# Sequencer, block render and offline render tests.
xmas_add_test(sequencer_test
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/sequencer_position_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/sequencer_row_test.cc
  LIBS xmplayer_model xmplayer_sequencer xmplayer_voice xmas_platform_services)
xmas_add_test(render_test
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/render_block_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/render_convert_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/offline_render_test.cc
  LIBS xmplayer xmas_platform_services xm_writer)
