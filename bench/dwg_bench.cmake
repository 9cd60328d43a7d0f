# DWG reading without a converter (see dwg_bench.sh).
add_executable(bench_dwg ${CMAKE_CURRENT_LIST_DIR}/dwg_bench.cpp)
target_link_libraries(bench_dwg PRIVATE kovela_pipeline)
