# The reader's fuzz inputs (seeds and every input that once failed),
# replayed through the same entry point as the fuzzer's.
add_executable(lbm_reader_replay
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
target_link_libraries(lbm_reader_replay PRIVATE pictorn_lbm)
pictorn_warnings(lbm_reader_replay)
add_test(NAME lbm_reader_corpus
  COMMAND lbm_reader_replay ${CMAKE_CURRENT_LIST_DIR}/corpus/reader)
set_tests_properties(lbm_reader_corpus PROPERTIES LABELS unit TIMEOUT 600)
