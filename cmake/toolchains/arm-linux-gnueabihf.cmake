# 32-bit Arm, ARMv7 with hardware floating point (Debian's armhf), with
# g++-arm-linux-gnueabihf; the programs run under qemu-user, whose processor has NEON.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(palabras_triple arm-linux-gnueabihf)
set(palabras_qemu arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# g++ notes at each std::vector<double> call that GCC 7.1 changed how 32-bit Arm passes it;
# no code built before that links with ours.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
