# The busy play screen of the shipped data, on the null and the GL device.
tilvora_bench(bench_play_screen
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlayScreenBench.cpp
  LIBS tilvora_app)
target_compile_definitions(bench_play_screen PRIVATE TILVORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
