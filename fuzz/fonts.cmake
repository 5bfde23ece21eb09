# The font descriptor reader; seeds in fuzz/corpus/fontdesc.
tilvora_fuzz(fuzz_font_descriptor SOURCES ${CMAKE_CURRENT_LIST_DIR}/FuzzFontDescriptor.cpp LIBS tilvora_render)
