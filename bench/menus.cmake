# Menus: a menu of 40 buttons and 200 script objects, updated and drawn.
tilvora_bench(bench_menus SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenuBench.cpp ${CMAKE_CURRENT_LIST_DIR}/AllocationCounter.cpp LIBS tilvora_script tilvora_widgets)
