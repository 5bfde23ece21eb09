tilvora_fuzz(fuzz_menus
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FuzzMenus.cpp
  LIBS tilvora_script tilvora_widgets)
