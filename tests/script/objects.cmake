tilvora_test(script_objects_test LABEL unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DynamicWidgetTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextObjectsTest.cpp
  LIBS tilvora_script tilvora_widgets)
tilvora_test(script_objects_gl_test LABEL gl
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DynamicWidgetGLTest.cpp
  LIBS tilvora_script tilvora_widgets)
tilvora_test(script_overlay_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OverlayAnimationTest.cpp
  LIBS tilvora_script tilvora_widgets)
