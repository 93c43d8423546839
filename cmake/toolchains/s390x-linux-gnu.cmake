# IBM Z, with g++-s390x-linux-gnu: the big-endian target, where a byte-order slip shows.
# The programs run under qemu-user, asked for its most capable processor so that the
# zvector kernel runs whatever model it takes by default (7.2's has the vector facility).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(palabras_triple s390x-linux-gnu)
set(palabras_qemu s390x)
set(palabras_qemu_options -cpu max)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
