# AI check of a task's records against a scripted slow model service.
add_executable(bench_ai_check ${CMAKE_CURRENT_LIST_DIR}/ai_check_bench.cpp)
target_link_libraries(bench_ai_check PRIVATE kovela_server kovela_samples)
