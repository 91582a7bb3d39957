# Loading the toolkit's formats through the program's checks, from memory:
# the inputs whose cost used to grow faster than their size.
add_executable(pictorn_bench_formats ${CMAKE_CURRENT_LIST_DIR}/formats_bench.cpp)
target_link_libraries(pictorn_bench_formats PRIVATE pictorn_picture_files benchmark::benchmark)
pictorn_warnings(pictorn_bench_formats)
