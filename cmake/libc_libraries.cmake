# The shared libraries that are all the C library's (Debian's libc6): libc, libm, and the
# dynamic loader, which is ld-linux-*.so, ld64.so or, on MIPS, ld.so.1. A regular
# expression for the name alone, in the syntax that CMake and bash's =~ both read.
set(palabras_libc_libraries "libc\\.so\\.6|libm\\.so\\.6|ld-[^]]+|ld\\.so\\.[0-9]+|ld64\\.so\\.[0-9]+")
# The same for a whole name, as the check of a program's needed libraries takes it.
set(palabras_libc_library_name "^(${palabras_libc_libraries})$")
# Run as a script (cmake -P), prints that, for the check outside a build.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${palabras_libc_library_name}")
endif()
