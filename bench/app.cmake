# The bare SDL2 + OpenGL 3.3 program the game's process figures are set
# against (bench/app_process.py).
add_executable(bench_bare_window ${CMAKE_CURRENT_LIST_DIR}/BareWindow.cpp)
target_link_libraries(bench_bare_window PRIVATE SDL2::SDL2 OpenGL::GL)
