# The readers are compiled into the targets themselves so that the fuzzer
# sees their coverage.
set(audio_fuzz_sources
  ${CMAKE_CURRENT_LIST_DIR}/FuzzAudio.cpp
  ${CMAKE_SOURCE_DIR}/src/audio/AuFile.cpp
  ${CMAKE_SOURCE_DIR}/src/audio/Mixer.cpp
  ${CMAKE_SOURCE_DIR}/src/audio/WavFile.cpp)
tilvora_fuzz(fuzz_wav SOURCES ${audio_fuzz_sources} LIBS Threads::Threads)
tilvora_fuzz(fuzz_au SOURCES ${audio_fuzz_sources} LIBS Threads::Threads)
target_compile_definitions(fuzz_au PRIVATE FUZZ_AU)
