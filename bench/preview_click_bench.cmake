# Click to first picture: the real engine's entities reply converted and painted by the client's preview pane.
if(TARGET kovela_client AND TARGET kovela_core)
  add_executable(bench_preview_click ${CMAKE_CURRENT_LIST_DIR}/preview_click_bench.cpp)
  target_link_libraries(bench_preview_click PRIVATE kovela_client)
  add_dependencies(bench_preview_click kovela_core)
endif()
