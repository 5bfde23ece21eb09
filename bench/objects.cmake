# Animated objects: drawing a frame of transformed, animated images.
tilvora_bench(bench_objects SOURCES ${CMAKE_CURRENT_LIST_DIR}/ObjectsBench.cpp LIBS tilvora_script tilvora_widgets)
target_include_directories(bench_objects PRIVATE ${CMAKE_SOURCE_DIR}/tests)
