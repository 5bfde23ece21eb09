# One target per image decoder; seeds in fuzz/corpus/<format>.
foreach(format Png Jpeg Gif Tga)
  string(TOLOWER ${format} lower)
  tilvora_fuzz(fuzz_image_${lower} SOURCES ${CMAKE_CURRENT_LIST_DIR}/FuzzImageDecoder.cpp LIBS tilvora_render)
  target_compile_definitions(fuzz_image_${lower} PRIVATE TILVORA_FUZZ_DECODER=Decode${format})
endforeach()
