# Colour reduction of a large photograph-like picture to the sample palette.
add_executable(pictorn_bench_reduce ${CMAKE_CURRENT_LIST_DIR}/reduce_bench.cpp
               ${CMAKE_CURRENT_LIST_DIR}/toolkit_main.cpp)
target_link_libraries(pictorn_bench_reduce PRIVATE pictorn_ops pictorn_game benchmark::benchmark ${wxWidgets_LIBRARIES})
target_compile_definitions(pictorn_bench_reduce PRIVATE PICTORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
pictorn_warnings(pictorn_bench_reduce)
