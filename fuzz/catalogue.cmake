tilvora_fuzz(fuzz_catalogue SOURCES ${CMAKE_CURRENT_LIST_DIR}/FuzzCatalogue.cpp LIBS tilvora_puzzle)
