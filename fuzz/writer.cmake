# The writer's fuzz inputs (seeds and every input that once failed),
# replayed through the same entry point as the fuzzer's.
add_executable(lbm_writer_replay
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
target_link_libraries(lbm_writer_replay PRIVATE pictorn_lbm)
pictorn_warnings(lbm_writer_replay)
add_test(NAME lbm_writer_corpus
  COMMAND lbm_writer_replay ${CMAKE_CURRENT_LIST_DIR}/corpus/writer)
set_tests_properties(lbm_writer_corpus PROPERTIES LABELS unit TIMEOUT 600)
