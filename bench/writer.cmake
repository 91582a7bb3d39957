# Encoding speed of the ILBM writer, beside decoding the files it writes.
add_executable(pictorn_bench_encode ${CMAKE_CURRENT_LIST_DIR}/encode_bench.cpp)
target_link_libraries(pictorn_bench_encode PRIVATE pictorn_picture_files benchmark::benchmark)
pictorn_warnings(pictorn_bench_encode)
