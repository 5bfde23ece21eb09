# The asset catalogue with the real sound layer over the shipped data.
tilvora_test(audio_catalogue_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CatalogueDataTest.cpp
  LIBS tilvora_audio tilvora_render)
