tilvora_bench(bench_puzzle
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PuzzleBench.cpp
  LIBS tilvora_puzzle)
target_compile_definitions(bench_puzzle PRIVATE TILVORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
