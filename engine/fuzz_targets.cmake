# Fuzz entry points live beside the code they feed (<module>/fuzz/). Each one
# gets a replay program, built with everything else, that ctest runs over the
# target's seeds and every input a fuzzing run ever found (tests/fuzz/<name>/),
# and, in the fuzz preset (clang), a libFuzzer program for bench/fuzz.sh.
function(kovela_fuzz_target name source)
  set(libs ${ARGN})
  add_executable(${name}_replay ${source} ${CMAKE_CURRENT_SOURCE_DIR}/common/fuzz_replay_main.cpp)
  target_link_libraries(${name}_replay PRIVATE ${libs} kovela_warnings)
  if(KOVELA_BUILD_TESTS)
    set(inputs ${CMAKE_SOURCE_DIR}/tests/fuzz/${name})
    foreach(seed IN LISTS KOVELA_FUZZ_SEEDS_${name})
      list(APPEND inputs ${seed})
    endforeach()
    add_test(NAME FuzzReplay.${name} COMMAND ${name}_replay ${inputs})
  endif()
  if(KOVELA_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${name} ${source})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${libs} kovela_warnings)
  endif()
endfunction()

set(KOVELA_FUZZ_SEEDS_dxf_fuzz ${CMAKE_SOURCE_DIR}/tests/fixtures/dxf)
set(KOVELA_FUZZ_SEEDS_dxf_recognize_fuzz ${CMAKE_SOURCE_DIR}/tests/fixtures/dxf)
set(KOVELA_FUZZ_SEEDS_ledger_fuzz ${CMAKE_SOURCE_DIR}/tests/fixtures/ledger)

kovela_fuzz_target(dxf_fuzz dxf/fuzz/dxf_fuzz.cpp kovela_dxf)
kovela_fuzz_target(dxf_recognize_fuzz recognize/fuzz/dxf_recognize_fuzz.cpp kovela_recognize kovela_dxf)
kovela_fuzz_target(ledger_fuzz ledger/fuzz/ledger_fuzz.cpp kovela_ledger)
kovela_fuzz_target(request_fuzz server/fuzz/request_fuzz.cpp kovela_server)
kovela_fuzz_target(model_answer_fuzz ai/fuzz/model_answer_fuzz.cpp kovela_ai)
