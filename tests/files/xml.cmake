tilvora_test(files_xml_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/XMLParserTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ParserTest.cpp
  LIBS tilvora_files)
