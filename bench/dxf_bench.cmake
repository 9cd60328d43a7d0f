# DXF reader benchmarks (see dxf_bench.sh).
add_executable(bench_dxf_read ${CMAKE_CURRENT_LIST_DIR}/dxf_read_bench.cpp)
target_link_libraries(bench_dxf_read PRIVATE kovela_dxf)
add_executable(bench_dxf_tokens ${CMAKE_CURRENT_LIST_DIR}/dxf_tokens_bench.cpp)
target_link_libraries(bench_dxf_tokens PRIVATE kovela_dxf)
