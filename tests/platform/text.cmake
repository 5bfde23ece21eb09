tilvora_test(platform_text LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextEncodingTest.cpp
  LIBS tilvora_platform)
