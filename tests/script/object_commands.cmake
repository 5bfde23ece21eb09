tilvora_test(script_object_commands_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ObjectCommandsTest.cpp
  LIBS tilvora_script tilvora_widgets)
