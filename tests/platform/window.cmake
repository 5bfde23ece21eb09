tilvora_test(platform_window LABEL gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SDLWindowSystemTest.cpp
  LIBS tilvora_platform SDL2::SDL2)
