# Shared by the toolchain files beside it, which set palabras_triple: Debian's cross
# compiler for that triple, and the target's headers and libraries where Debian's cross
# packages put them, so that nothing of the host's is linked in. Those that set
# palabras_qemu (and palabras_qemu_options) run the programs under that qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
if(NOT DEFINED CMAKE_CXX_COMPILER)
  set(CMAKE_C_COMPILER ${palabras_triple}-gcc)
  set(CMAKE_CXX_COMPILER ${palabras_triple}-g++)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${palabras_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(DEFINED palabras_qemu)
  # Named here, rather than left to binfmt_misc, which a machine may not have; -L gives
  # qemu the target's dynamic loader and libraries.
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${palabras_qemu} ${palabras_qemu_options}
                                    -L /usr/${palabras_triple})
endif()
