tilvora_bench(bench_expressions
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExpressionsBench.cpp
  LIBS tilvora_script)
