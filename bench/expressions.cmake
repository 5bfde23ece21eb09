tilvora_bench(bench_expressions
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExpressionsBench.cpp ${CMAKE_CURRENT_LIST_DIR}/AllocationCounter.cpp
  LIBS tilvora_script)
