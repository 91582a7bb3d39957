# Decoding speed of the IFF reader, from memory.
add_executable(pictorn_bench_decode ${CMAKE_CURRENT_LIST_DIR}/decode_bench.cpp)
target_link_libraries(pictorn_bench_decode PRIVATE pictorn_picture_files benchmark::benchmark)
target_include_directories(pictorn_bench_decode PRIVATE ${PROJECT_SOURCE_DIR}/tests/lbm_reader)
pictorn_warnings(pictorn_bench_decode)
