tilvora_bench(bench_script
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScriptBench.cpp
  LIBS tilvora_script tilvora_widgets)
