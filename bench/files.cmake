tilvora_bench(bench_files
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FilesBench.cpp
  LIBS tilvora_files)
