# Client panes: the result table with 100,000 records and the file list with
# 50,000 entries, filled and scrolled offscreen; reports the longest frame.
if(TARGET kovela_client)
  add_executable(bench_panes ${CMAKE_CURRENT_LIST_DIR}/panes_bench.cpp)
  target_link_libraries(bench_panes PRIVATE kovela_client)
endif()
