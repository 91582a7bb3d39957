# The diffusion "optimized" on a unit picture, and the perceived error.
add_executable(pictorn_bench_optimized ${CMAKE_CURRENT_LIST_DIR}/optimized_bench.cpp
               ${CMAKE_CURRENT_LIST_DIR}/toolkit_main.cpp)
target_link_libraries(pictorn_bench_optimized PRIVATE pictorn_ops pictorn_game benchmark::benchmark ${wxWidgets_LIBRARIES})
target_compile_definitions(pictorn_bench_optimized PRIVATE PICTORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
pictorn_warnings(pictorn_bench_optimized)
