tilvora_fuzz(fuzz_puzzle SOURCES ${CMAKE_CURRENT_LIST_DIR}/FuzzPuzzle.cpp LIBS tilvora_puzzle)
