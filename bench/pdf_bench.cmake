# PDF pipeline benchmarks (see pdf_bench.sh). The drawings come from the
# tests' cairo fixture writer.
pkg_check_modules(PDF_BENCH_DEPS REQUIRED IMPORTED_TARGET cairo cairo-pdf poppler-cpp)
add_executable(bench_pdf ${CMAKE_CURRENT_LIST_DIR}/pdf_bench.cpp ${CMAKE_SOURCE_DIR}/tests/engine/pdf/pdf_fixtures.cpp)
target_include_directories(bench_pdf PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/pdf)
target_link_libraries(bench_pdf PRIVATE kovela_engine_all PkgConfig::PDF_BENCH_DEPS)
