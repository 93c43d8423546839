# 64-bit RISC-V (RV64GC), with g++-riscv64-linux-gnu; the programs run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(palabras_triple riscv64-linux-gnu)
set(palabras_qemu riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
