# IBM Z, with g++-s390x-linux-gnu: the big-endian target, where a byte-order slip shows.
# The programs run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(palabras_triple s390x-linux-gnu)
set(palabras_qemu s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
