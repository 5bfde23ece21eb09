tilvora_test(render_imagefiles_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageFileTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ImageReportTest.cpp
  LIBS tilvora_render)
add_dependencies(render_imagefiles_test tilvora-tool)
