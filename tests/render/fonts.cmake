tilvora_test(render_fonts_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontDescriptorTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FontCatalogueTest.cpp
  LIBS tilvora_render)
tilvora_test(render_fonts_gl_test LABEL gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontDrawTest.cpp
  LIBS tilvora_render)
