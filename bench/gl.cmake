tilvora_bench(bench_gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GLBench.cpp
  LIBS tilvora_render)
