tilvora_fuzz(fuzz_profiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/FuzzProfiles.cpp LIBS tilvora_puzzle)
