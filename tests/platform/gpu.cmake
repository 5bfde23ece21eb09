tilvora_test(platform_gpu_test LABEL gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GpuDeviceTest.cpp
  LIBS tilvora_platform)
