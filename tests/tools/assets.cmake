# Contract tests of the generated assets in demo/assets.
set(asset_dir ${PROJECT_SOURCE_DIR}/demo/assets)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)

xmas_add_test(assets_pictures_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/assets_pictures_test.cc
              LIBS JPEG::JPEG PNG::PNG ZLIB::ZLIB)
embed_binary(assets_pictures_test test_asset_background_jpg ${asset_dir}/background.jpg)
embed_binary(assets_pictures_test test_asset_snowflake_bmp ${asset_dir}/snowflake.bmp)
foreach(frame RANGE 7)
  embed_binary(assets_pictures_test test_asset_figure${frame}_png ${asset_dir}/figure${frame}.png)
endforeach()

xmas_add_test(assets_music_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/assets_music_test.cc
              LIBS xmplayer_model xmplayer_source xmplayer_loader xmplayer_voice xmplayer_sequencer
                   xmplayer_output xmas_platform_services)
embed_binary(assets_music_test test_asset_music_xm ${asset_dir}/music.xm)

xmas_add_test(score_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/score_test.cc ${PROJECT_SOURCE_DIR}/tools/assets/music/score.cc
              LIBS xm_writer)

# The committed assets are exactly what the generators make.
add_test(NAME assets_up_to_date COMMAND ${PROJECT_SOURCE_DIR}/tools/assets/check-up-to-date $<TARGET_FILE:make_music>)
set_tests_properties(assets_up_to_date PROPERTIES LABELS assets_up_to_date)
