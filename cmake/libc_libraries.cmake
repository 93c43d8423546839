# The shared libraries that are all the C library's (Debian's libc6): libc, libm, and the
# dynamic loader, which is ld-linux-*.so, ld64.so or, on MIPS, ld.so.1. A regular
# expression for a whole name, in the syntax that CMake and bash's =~ both read.
set(palabras_libc_library_name "^(libc\\.so\\.6|libm\\.so\\.6|ld-[^]]+|ld\\.so\\.[0-9]+|ld64\\.so\\.[0-9]+)$")
