# 32-bit x86, with g++-i686-linux-gnu. An x86-64 kernel runs the programs itself, with the
# i386 runtime libraries of the host (libc6-i386, lib32stdc++6), so there is no emulator.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(palabras_triple i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
