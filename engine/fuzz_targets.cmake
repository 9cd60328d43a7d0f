# The engine's fuzz targets (see cmake/fuzz_target.cmake).
set(KOVELA_FUZZ_SEEDS_dxf_fuzz ${CMAKE_SOURCE_DIR}/tests/fixtures/dxf)
set(KOVELA_FUZZ_SEEDS_dxf_recognize_fuzz ${CMAKE_SOURCE_DIR}/tests/fixtures/dxf)
set(KOVELA_FUZZ_SEEDS_ledger_fuzz ${CMAKE_SOURCE_DIR}/tests/fixtures/ledger)

kovela_fuzz_target(dxf_fuzz dxf/fuzz/dxf_fuzz.cpp kovela_dxf kovela_server)
kovela_fuzz_target(dxf_recognize_fuzz recognize/fuzz/dxf_recognize_fuzz.cpp kovela_recognize kovela_dxf kovela_server)
kovela_fuzz_target(ledger_fuzz ledger/fuzz/ledger_fuzz.cpp kovela_ledger)
kovela_fuzz_target(request_fuzz server/fuzz/request_fuzz.cpp kovela_server)
kovela_fuzz_target(model_answer_fuzz ai/fuzz/model_answer_fuzz.cpp kovela_ai)
kovela_fuzz_target(region_request_fuzz server/fuzz/region_request_fuzz.cpp kovela_server kovela_recognize)
# The PDF target opens documents itself, through poppler's own headers.
pkg_check_modules(FUZZ_POPPLER REQUIRED IMPORTED_TARGET poppler-cpp)
kovela_fuzz_target(pdf_fuzz pdf/fuzz/pdf_fuzz.cpp kovela_pdf PkgConfig::FUZZ_POPPLER)
