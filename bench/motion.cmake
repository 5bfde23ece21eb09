tilvora_bench(bench_motion
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MotionBench.cpp ${CMAKE_CURRENT_LIST_DIR}/AllocationCounter.cpp
  LIBS tilvora_script tilvora_widgets)
