tilvora_bench(bench_imagefiles
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageFilesBench.cpp
  LIBS tilvora_render)
