# Little-endian 64-bit MIPS with the n64 ABI (Debian's mips64el), with
# g++-mips64el-linux-gnuabi64; the programs run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR mips64el)
set(palabras_triple mips64el-linux-gnuabi64)
set(palabras_qemu mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# Debian's compilers for the other targets ask the linker for read-only relocations
# themselves, this one does not; a Debian build passes it in its LDFLAGS.
set(CMAKE_EXE_LINKER_FLAGS_INIT -Wl,-z,relro)
