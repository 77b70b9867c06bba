# Effect handlers: called directly on built records, and through the sequencer on small songs.
xmas_add_test(effects_test
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/effects_shared_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/effects_row_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/effects_tick_test.cc
  LIBS xmplayer)
xmas_add_test(effects_song_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/effects_song_test.cc
  LIBS xmplayer xm_writer)
