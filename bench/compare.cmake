# The six reductions of the comparison with their figures: a unit and a
# photograph.
add_executable(pictorn_bench_compare ${CMAKE_CURRENT_LIST_DIR}/compare_bench.cpp
               ${CMAKE_CURRENT_LIST_DIR}/toolkit_main.cpp)
target_link_libraries(pictorn_bench_compare PRIVATE pictorn_ops pictorn_game benchmark::benchmark ${wxWidgets_LIBRARIES})
target_compile_definitions(pictorn_bench_compare PRIVATE PICTORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
pictorn_warnings(pictorn_bench_compare)
