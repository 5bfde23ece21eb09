tilvora_test(script_objects_test LABEL unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DynamicWidgetTest.cpp
  LIBS tilvora_script tilvora_widgets)
