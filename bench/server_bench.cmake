# Engine service: task throughput by concurrency, poll latency, preview size.
add_executable(bench_server ${CMAKE_CURRENT_LIST_DIR}/server_bench.cpp)
target_link_libraries(bench_server PRIVATE kovela_server kovela_samples)
