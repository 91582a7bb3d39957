# The preview under a display (run it under Xvfb): its update after a change
# of a unit and of large pictures, and a paint with nothing changed.
add_executable(pictorn_bench_preview ${CMAKE_CURRENT_LIST_DIR}/preview_bench.cpp)
target_link_libraries(pictorn_bench_preview PRIVATE pictorn_app benchmark::benchmark)
target_compile_definitions(pictorn_bench_preview PRIVATE PICTORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
pictorn_warnings(pictorn_bench_preview)
