# Client preview pane: paint time of a 200,000-entity drawing at fit, panning and zooming.
if(TARGET kovela_client)
  add_executable(bench_preview_paint ${CMAKE_CURRENT_LIST_DIR}/preview_paint_bench.cpp)
  target_link_libraries(bench_preview_paint PRIVATE kovela_client)
endif()
