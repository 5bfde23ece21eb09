tilvora_test(render_assets_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AssetsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AssetsDynamicTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/AssetsThreadTest.cpp
  LIBS tilvora_render)
tilvora_test(render_assets_gl_test LABEL gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AssetsGLTest.cpp
  LIBS tilvora_render)
