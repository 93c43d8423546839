# Run by cpack (CPACK_PROJECT_CONFIG_FILE) for a package whose architecture is not the
# host's. dpkg-shlibdeps would look up the host's libraries there: for i386 on amd64 it finds
# libc6-i386, and for other targets nothing at all, and the cross libc's own shlibs file says
# only "libc6:ARCH (>= its version)". Debian's libc6 symbols file gives each public symbol the
# version of glibc that brought it, and the binary names those versions itself: its
# dependency is on libc6 at the newest of them. Needs palabras_binary and palabras_readelf.
include(${CMAKE_CURRENT_LIST_DIR}/libc_libraries.cmake)
execute_process(COMMAND ${palabras_readelf} --wide --dynamic --version-info ${palabras_binary}
                OUTPUT_VARIABLE elf RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${palabras_readelf} could not read ${palabras_binary}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${elf}")
foreach(library IN LISTS needed)
  # The program links its C++ runtime statically; anything else here needs more than libc6.
  if(NOT library MATCHES "\\[(${palabras_libc_libraries})\\]$")
    message(FATAL_ERROR "${palabras_binary} needs ${library}, which is not from libc6")
  endif()
endforeach()
set(newest "")
string(REGEX MATCHALL "Name: GLIBC_[0-9.]+" versions "${elf}")
foreach(version IN LISTS versions)
  string(REPLACE "Name: GLIBC_" "" version "${version}")
  if(newest STREQUAL "" OR version VERSION_GREATER newest)
    set(newest ${version})
  endif()
endforeach()
if(newest STREQUAL "")
  message(FATAL_ERROR "${palabras_binary} names no glibc version")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
