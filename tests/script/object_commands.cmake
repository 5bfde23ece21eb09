tilvora_test(script_object_commands_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ObjectCommandsTest.cpp
  LIBS tilvora_script tilvora_widgets)
tilvora_test(script_object_commands_gl_test LABEL gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ObjectCommandsGLTest.cpp
  LIBS tilvora_script tilvora_widgets)
