tilvora_test(script_menus_test LABEL unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MenuTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnimationLibraryTest.cpp
  LIBS tilvora_script tilvora_widgets)
tilvora_test(script_menus_gl_test LABEL gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenuGLTest.cpp
  LIBS tilvora_script tilvora_widgets)
