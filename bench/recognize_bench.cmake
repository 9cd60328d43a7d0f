# Recognition benchmark (see recognize_bench.sh).
add_executable(bench_recognize ${CMAKE_CURRENT_LIST_DIR}/recognize_bench.cpp)
target_link_libraries(bench_recognize PRIVATE kovela_recognize kovela_dxf)
