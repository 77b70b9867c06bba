# One pass of a song: its length, the render that ends after it, the work bound.
xmas_add_test(song_length_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/song_length_test.cc
  LIBS xmplayer xmas_platform_services xm_writer)
