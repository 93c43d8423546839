# Shared by the toolchain files beside it, which set palabras_triple: Debian's cross
# compiler for that triple, and the target's headers and libraries where Debian's cross
# packages put them, so that nothing of the host's is linked in.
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
