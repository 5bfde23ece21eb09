tilvora_fuzz(fuzz_assets SOURCES ${CMAKE_CURRENT_LIST_DIR}/FuzzAssets.cpp LIBS tilvora_render)
