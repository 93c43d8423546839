# Little-endian 64-bit POWER (Debian's ppc64el, POWER8 and later), with
# g++-powerpc64le-linux-gnu; the programs run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(palabras_triple powerpc64le-linux-gnu)
set(palabras_qemu ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
