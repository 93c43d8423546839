# What a release is made of: the install rules, the Debian package, the source tarball
# and the static program. The version is written once, in project(); the release dates
# and the package's changelog come from CHANGELOG.md.
include(GNUInstallDirs)

option(PALABRAS_STATIC "Link the program fully statically" OFF)
# A packager sets this; the default passes lintian, and .invalid can never be delivered to.
set(PALABRAS_CONTACT "the palabras authors <palabras@example.invalid>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")

if(PALABRAS_STATIC)
  # One file that runs on any Linux of the same architecture, whatever C library it has.
  target_link_options(palabras PRIVATE -static)
endif()

find_program(GZIP gzip REQUIRED)

include(${CMAKE_CURRENT_LIST_DIR}/debian_changelog.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/regex_escape.cmake)

# Written only when changed, so that configuring again does not make the build redo them.
function(_palabras_write path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/.reuse/dep5
             ${PROJECT_SOURCE_DIR}/LICENSE)
palabras_debian_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_NAME} "${PALABRAS_CONTACT}"
                          changelog_text changelog_version PALABRAS_RELEASE_DATE)
if(NOT changelog_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest release is '${changelog_version}', "
                      "project() says ${PROJECT_VERSION}: they must agree")
endif()
_palabras_write(${PROJECT_BINARY_DIR}/changelog "${changelog_text}")

# The Debian copyright file is .reuse/dep5 with the license's text in it.
file(READ ${PROJECT_SOURCE_DIR}/.reuse/dep5 dep5)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(FIND "${license}" "Permission is hereby granted" grant_start)
string(SUBSTRING "${license}" ${grant_start} -1 grant)
string(STRIP "${grant}" grant)
string(REPLACE "\n\n" "\n.\n" grant "${grant}")
string(REPLACE "\n" "\n " grant "${grant}")
_palabras_write(${PROJECT_BINARY_DIR}/copyright "${dep5}\nLicense: MIT\n ${grant}\n")

configure_file(palabras.1.in ${PROJECT_BINARY_DIR}/palabras.1 @ONLY)

# gzip -n leaves out the name and time, so that two builds give the same bytes. It keeps
# the input's time on the output, hence the touch, or the rule would run every build.
foreach(document palabras.1 changelog)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${document}.gz
                     COMMAND ${GZIP} -9nkf ${document}
                     COMMAND ${CMAKE_COMMAND} -E touch ${document}.gz
                     DEPENDS ${PROJECT_BINARY_DIR}/${document}
                     WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
                     VERBATIM)
endforeach()
add_custom_target(compressed_documents ALL
                  DEPENDS ${PROJECT_BINARY_DIR}/palabras.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)

install(TARGETS palabras RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/palabras.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A plain install carries the documents as they are; a distribution's packaging makes its
# own copyright and changelog from them, and would have to delete ours.
install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT upstream_documents)
install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian_documents EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME palabras)
set(CPACK_PACKAGE_CONTACT "${PALABRAS_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "count the words on standard input, by 49-byte chunks")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "palabras reads standard input to its end and prints one line with the number\nof words in it. The input is raw bytes, cut into chunks at every newline and\nevery 49 bytes; within a chunk a word is a run of bytes other than the space.\nA read or write failure is reported on standard error and in the exit status.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The package holds the Debian-format documents in place of the plain ones.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
                                 "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian_documents;/")
# Packages and cpack's staging go to the build folder, wherever cpack is run from.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})

# The source tarball holds what git tracks and nothing else; cmake/cpack_project.cmake
# leaves out the rest of the tree when cpack runs, since it changes after configuring.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
palabras_regex_escape("${PROJECT_SOURCE_DIR}" source_dir_regex)
palabras_regex_escape("${PROJECT_BINARY_DIR}" binary_dir_regex)
set(CPACK_SOURCE_IGNORE_FILES "^${source_dir_regex}/\\.git(/|$)" "^${source_dir_regex}/build/"
                              "^${binary_dir_regex}/")
# CPack writes the patterns into its configuration unescaped, to be read again there.
string(REPLACE "\\" "\\\\" CPACK_SOURCE_IGNORE_FILES "${CPACK_SOURCE_IGNORE_FILES}")
# The package is for the architecture that the compiler targets, which in a cross or 32-bit
# build is not the host's, that CPack would take from dpkg: the one CMakeLists.txt probed.
if(palabras_debian_arch)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${palabras_debian_arch})
endif()

# What cpack reads for each package it makes: the source tarball's file list, and for a
# package of another architecture than the host's, its dependencies.
set(cpack_project "include(\"${PROJECT_SOURCE_DIR}/cmake/cpack_project.cmake\")\n")
find_program(DPKG dpkg)
if(DPKG AND CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE host_arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT host_arch STREQUAL CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    find_program(READELF NAMES ${CMAKE_READELF} readelf)
    string(APPEND cpack_project "\
set(palabras_binary \"$<TARGET_FILE:palabras>\")
set(palabras_readelf \"${READELF}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/foreign_package_depends.cmake\")
")
  endif()
endif()
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/cpack_project.cmake CONTENT "${cpack_project}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_project.cmake)
include(CPack)
