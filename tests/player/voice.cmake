# Pitch, envelopes, channel update and the mixer: built records, no loader.
# (The song model allocates from the platform heap, so its services come along.)
xmas_add_test(pitch_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pitch_test.cc
  LIBS xmplayer_model xmplayer_voice xmas_platform_services)
xmas_add_test(voice_test
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/voice_envelope_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/voice_channel_update_test.cc
  LIBS xmplayer_model xmplayer_voice xmas_platform_services)
xmas_add_test(mixer_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mixer_test.cc
  LIBS xmplayer_model xmplayer_voice xmas_platform_services)
