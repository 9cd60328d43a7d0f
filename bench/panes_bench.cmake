# Client panes: the result table with 100,000 records and the file list with
# 50,000 entries, filled and scrolled offscreen; reports the longest frame.
if(TARGET kovela_client)
  add_executable(bench_panes ${CMAKE_CURRENT_LIST_DIR}/panes_bench.cpp)
  target_link_libraries(bench_panes PRIVATE kovela_client)
endif()

# Folder scan of the file list over a generated tree of 100,000 files.
if(TARGET kovela_client)
  add_executable(bench_file_scan ${CMAKE_CURRENT_LIST_DIR}/file_scan_bench.cpp)
  target_link_libraries(bench_file_scan PRIVATE kovela_client)
endif()
