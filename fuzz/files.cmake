tilvora_fuzz(fuzz_xml SOURCES ${CMAKE_CURRENT_LIST_DIR}/FuzzXml.cpp LIBS tilvora_files)
tilvora_fuzz(fuzz_pak SOURCES ${CMAKE_CURRENT_LIST_DIR}/FuzzPak.cpp LIBS tilvora_files)
