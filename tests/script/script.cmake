tilvora_test(script_values_test LABEL unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ScriptValueTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SafeFormatTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RandomTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PropertyReferenceTest.cpp
  LIBS tilvora_script)
tilvora_test(script_expressions_test LABEL unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ScriptEvaluatorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScriptBuiltinsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConstantsTest.cpp
  LIBS tilvora_script)
tilvora_test(script_eval_tool_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EvalToolTest.cpp
  LIBS tilvora_files)
add_dependencies(script_eval_tool_test tilvora-tool)
tilvora_test(script_interpreter_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnimatorTest.cpp
  LIBS tilvora_script tilvora_widgets)
tilvora_test(script_anim_tool_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnimToolTest.cpp
  LIBS tilvora_files)
add_dependencies(script_anim_tool_test tilvora-tool)
tilvora_test(script_anim_tool_gl_test LABEL gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnimToolGLTest.cpp
  LIBS tilvora_render)
add_dependencies(script_anim_tool_gl_test tilvora-tool)
