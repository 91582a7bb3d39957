# The touch-up work: a fill and a colour replaced on a unit and on a
# 4000 x 3000 photograph, with the worst areas a fill can meet.
add_executable(pictorn_bench_touch_up ${CMAKE_CURRENT_LIST_DIR}/touch_up_bench.cpp
               ${CMAKE_CURRENT_LIST_DIR}/toolkit_main.cpp)
target_link_libraries(pictorn_bench_touch_up PRIVATE pictorn_ops pictorn_game benchmark::benchmark ${wxWidgets_LIBRARIES})
target_compile_definitions(pictorn_bench_touch_up PRIVATE PICTORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
pictorn_warnings(pictorn_bench_touch_up)
