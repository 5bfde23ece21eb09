tilvora_fuzz(fuzz_expressions
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FuzzExpressions.cpp
  LIBS tilvora_script)
