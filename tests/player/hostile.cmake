# Hostile modules through load and offline render: header extremes, the
# demo's module cut and damaged, and the fuzzer's seed and regression corpus.
xmas_add_test(hostile_test
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/hostile_module_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/hostile_corpus_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/hostile_demo_module_test.cc
  LIBS xmfuzz_render_one xm_writer)
target_compile_definitions(hostile_test PRIVATE XMAS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
