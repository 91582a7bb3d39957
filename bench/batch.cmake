# pictorn-convert on a folder of 1000 unit pictures, as whole processes.
add_executable(pictorn_bench_batch ${CMAKE_CURRENT_LIST_DIR}/batch_bench.cpp)
target_link_libraries(pictorn_bench_batch PRIVATE pictorn_picture_files benchmark::benchmark ${wxWidgets_LIBRARIES})
target_compile_definitions(pictorn_bench_batch PRIVATE PICTORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                           PICTORN_CONVERT="$<TARGET_FILE:pictorn-convert>")
add_dependencies(pictorn_bench_batch pictorn-convert)
pictorn_warnings(pictorn_bench_batch)
