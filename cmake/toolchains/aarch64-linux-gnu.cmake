# 64-bit Arm, with g++-aarch64-linux-gnu; the programs run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(palabras_triple aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# Named here, rather than left to binfmt_misc, which a machine may not have; -L gives
# qemu the target's dynamic loader and libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64 -L /usr/aarch64-linux-gnu)
