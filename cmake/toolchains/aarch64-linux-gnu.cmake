# 64-bit Arm, with g++-aarch64-linux-gnu; the programs run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(palabras_triple aarch64-linux-gnu)
set(palabras_qemu aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
