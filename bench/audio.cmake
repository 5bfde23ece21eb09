tilvora_bench(bench_audio
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AudioBench.cpp
  LIBS tilvora_audio)
target_compile_definitions(bench_audio PRIVATE TILVORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
