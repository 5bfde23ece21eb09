tilvora_test(files_pak_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PakInterfaceTest.cpp
  LIBS tilvora_files)
add_dependencies(files_pak_test tilvora-tool)
