# xmplay and the off-line render interface: the C interface in-process, the
# tool as whole processes (a Python driver, also through a pseudo-terminal),
# and the installed library built against from C.
xmas_add_test(xmplay_render_api_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/xmplay_render_api_test.cc
              LIBS xmplayer xm_writer)

# Writes the modules and reference renders the process tests use.
add_executable(xmplay_test_songs ${CMAKE_CURRENT_LIST_DIR}/xmplay_test_songs.cc)
target_include_directories(xmplay_test_songs PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(xmplay_test_songs PRIVATE xmplayer xm_writer)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME xmplay_cli_test
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/xmplay_cli_test.py
                 --xmplay $<TARGET_FILE:xmplay> --songs $<TARGET_FILE:xmplay_test_songs>
                 --demo-module ${PROJECT_SOURCE_DIR}/demo/assets/music.xm)
set_tests_properties(xmplay_cli_test PROPERTIES LABELS xmplay_cli_test TIMEOUT 120)

add_test(NAME xmplay_install_test
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/xmplay_install_test.py
                 --build-dir ${PROJECT_BINARY_DIR} --program ${CMAKE_CURRENT_LIST_DIR}/xmplay_install_program.c
                 --demo-module ${PROJECT_SOURCE_DIR}/demo/assets/music.xm
                 --sanitize "${XMAS_SANITIZE}")
set_tests_properties(xmplay_install_test PROPERTIES LABELS xmplay_install_test TIMEOUT 180)
