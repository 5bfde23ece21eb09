tilvora_test(audio_test LABEL unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DecoderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoundManagerTest.cpp
  LIBS tilvora_audio)
