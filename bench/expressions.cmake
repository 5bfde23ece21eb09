tilvora_bench(expressions_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExpressionsBench.cpp
  LIBS tilvora_script)
