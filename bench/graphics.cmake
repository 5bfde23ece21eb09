# Graphics on the recording target: word wrapping and batching of glyph quads.
tilvora_bench(bench_graphics SOURCES ${CMAKE_CURRENT_LIST_DIR}/graphics.cpp LIBS tilvora_render)
target_include_directories(bench_graphics PRIVATE ${CMAKE_SOURCE_DIR}/tests)
