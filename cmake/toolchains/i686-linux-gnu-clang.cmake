# 32-bit x86 with clang, for the fuzzer: clang's own i386 runtimes (libclang-rt-14-dev),
# and the headers and libraries of Debian's i686 cross packages.
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET i686-linux-gnu)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/i686-linux-gnu.cmake)
