tilvora_fuzz(fuzz_animations
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FuzzAnimations.cpp
  LIBS tilvora_script tilvora_widgets)
