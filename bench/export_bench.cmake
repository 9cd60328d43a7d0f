# Export writers: one program that writes N synthetic records in a given format.
add_executable(bench_export ${CMAKE_CURRENT_LIST_DIR}/export_bench.cpp)
target_link_libraries(bench_export PRIVATE kovela_export)
