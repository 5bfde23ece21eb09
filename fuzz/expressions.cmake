# The evaluator lives in tilvora_script: instrument that library too, so that
# the fuzzer sees its coverage.
target_compile_options(tilvora_script PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
tilvora_fuzz(fuzz_expressions
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FuzzExpressions.cpp
  LIBS tilvora_script)
