tilvora_test(script_motion_test LABEL unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CurvesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ControllersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MotionScriptTest.cpp
  LIBS tilvora_script tilvora_widgets)
