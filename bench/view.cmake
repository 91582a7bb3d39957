# The working view under a display (run it under Xvfb): painting a full
# screen at 25, 100 and 800 percent, a zoom step, opening to the first paint,
# the memory at 800 percent, and Copy.
add_executable(pictorn_bench_view ${CMAKE_CURRENT_LIST_DIR}/view_bench.cpp)
target_link_libraries(pictorn_bench_view PRIVATE pictorn_app benchmark::benchmark)
target_compile_definitions(pictorn_bench_view PRIVATE PICTORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
pictorn_warnings(pictorn_bench_view)
