# 64-bit RISC-V with clang, whose intrinsics the RVV kernel needs: the headers and libraries
# of Debian's riscv64 cross packages as the sysroot. Their libc.so names its libraries by
# paths already inside the sysroot, which the linker must not prefix with it again.
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET riscv64-linux-gnu)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET riscv64-linux-gnu)
set(CMAKE_SYSROOT /usr/riscv64-linux-gnu)
set(CMAKE_EXE_LINKER_FLAGS_INIT -Wl,--sysroot=/)
include(${CMAKE_CURRENT_LIST_DIR}/riscv64-linux-gnu.cmake)
