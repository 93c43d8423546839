# 32-bit Arm, ARMv5 with soft floating point (Debian's armel), with g++-arm-linux-gnueabi;
# the programs run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(palabras_triple arm-linux-gnueabi)
set(palabras_qemu arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# g++ notes at each std::vector<double> call that GCC 7.1 changed how 32-bit Arm passes it;
# no code built before that links with ours.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
