tilvora_test(audio_test LABEL unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DecoderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameAudioTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MusicTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ShippedDataTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoundManagerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoundPlayerTest.cpp
  LIBS tilvora_audio)

# The real SDL output, on SDL's dummy driver.
tilvora_test(audio_sdl_test LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SDLAudioDeviceTest.cpp
  LIBS tilvora_audio)
