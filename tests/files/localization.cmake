tilvora_test(files_localization_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LocalizationTest.cpp
  LIBS tilvora_files)
tilvora_test(files_config_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConfigStatsTest.cpp
  LIBS tilvora_files)
