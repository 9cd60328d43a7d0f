# Fuzz entry points live beside the code they feed (<module>/fuzz/, in the
# engine and in the client's models). Each one
# gets a replay program, built with everything else, that ctest runs over the
# target's seeds and every input a fuzzing run ever found (tests/fuzz/<name>/),
# and, in the fuzz preset (clang), a libFuzzer program for bench/fuzz.sh.
function(kovela_fuzz_target name source)
  set(libs ${ARGN})
  if(NOT TARGET kovela_fuzz_replay_main)
    add_library(kovela_fuzz_replay_main STATIC ${CMAKE_SOURCE_DIR}/engine/common/fuzz_replay_main.cpp)
    target_link_libraries(kovela_fuzz_replay_main PRIVATE kovela_warnings)
  endif()
  add_executable(${name}_replay ${source})
  target_link_libraries(${name}_replay PRIVATE kovela_fuzz_replay_main ${libs} kovela_warnings)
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

