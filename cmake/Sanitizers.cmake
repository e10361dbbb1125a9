# ESCDESK_SANITIZE: every target of the build (the program, the simulator, the
# tests) with address and undefined-behaviour checks; the first report ends
# the program, so a test that meets one fails.
# ESCDESK_FUZZ: the libFuzzer targets of tests/fuzz (clang only). The code
# they reach is built with coverage feedback and the same checks.
set(ESCDESK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

if(ESCDESK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ESCDESK_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(${ESCDESK_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=address,undefined)
elseif(ESCDESK_SANITIZE)
  add_compile_options(${ESCDESK_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

# escdesk_add_fuzzer(<name> SOURCES ... LIBS ...)
# A libFuzzer program bin/fuzz_<name>, its seeds in tests/fuzz/corpus/<name>/
# and the inputs that once failed in tests/fuzz/regressions/<name>/.
function(escdesk_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(fuzz_${name} ${F_SOURCES})
  escdesk_warnings(fuzz_${name})
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(escdesk_fuzzers fuzz_${name})
endfunction()
