# PDF pipeline benchmarks (see pdf_bench.sh). The drawings come from the
# tests' cairo fixture writer.
pkg_check_modules(PDF_BENCH_DEPS REQUIRED IMPORTED_TARGET cairo cairo-pdf poppler-cpp)
add_executable(bench_pdf ${CMAKE_CURRENT_LIST_DIR}/pdf_bench.cpp ${CMAKE_SOURCE_DIR}/tests/engine/pdf/pdf_fixtures.cpp)
target_include_directories(bench_pdf PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/pdf)
target_link_libraries(bench_pdf PRIVATE kovela_engine_all PkgConfig::PDF_BENCH_DEPS)

# The text path alone: the document, the text layer and phrases (kovela_pdf's
# text objects and kovela_common). Nothing here reaches OCR or the recognisers,
# so the linker leaves their libraries out and they are not loaded at start.
pkg_check_modules(PDF_TEXT_BENCH_DEPS REQUIRED IMPORTED_TARGET poppler-cpp)
add_executable(bench_pdf_text ${CMAKE_CURRENT_LIST_DIR}/pdf_bench_text.cpp)
target_link_libraries(bench_pdf_text PRIVATE kovela_pdf kovela_common PkgConfig::PDF_TEXT_BENCH_DEPS)
target_link_options(bench_pdf_text PRIVATE LINKER:--as-needed)
