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

# A Debian changelog names the weekday, and CMake can only format the current time.
function(_palabras_weekday year month day out)
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
  endif()
  # Days since 1970-01-01 by the civil-from-days arithmetic, for years after 1970.
  math(EXPR yoe "${year} % 400")
  math(EXPR doy "(153 * ((${month} + 9) % 12) + 2) / 5 + ${day} - 1")
  math(EXPR days "(${year} / 400) * 146097 + ${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy} - 719468")
  math(EXPR index "(${days} + 4) % 7")
  list(GET _palabras_weekdays ${index} name)
  set(${out} ${name} PARENT_SCOPE)
endfunction()
set(_palabras_weekdays Sun Mon Tue Wed Thu Fri Sat)
set(_palabras_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)

# Words joined into lines of at most 78 columns, as lintian wants changelog lines.
function(_palabras_wrap words first_prefix next_prefix out)
  set(text "")
  set(line "${first_prefix}")
  set(fresh TRUE)
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(fresh)
      string(APPEND line "${word}")
      set(fresh FALSE)
    elseif(length GREATER 78)
      string(APPEND text "${line}\n")
      set(line "${next_prefix}${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  set(${out} "${text}${line}\n" PARENT_SCOPE)
endfunction()

# Turns the "## [VERSION] - DATE" sections of CHANGELOG.md into a Debian changelog; gives
# back the newest version and its date. A section without a date (Unreleased) is left out.
function(palabras_debian_changelog markdown contact out_text out_version out_date)
  file(READ "${markdown}" text)
  # Lines go through CMake lists, where these three characters have a meaning.
  string(ASCII 1 semicolon)
  string(ASCII 2 open)
  string(ASCII 3 close)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${open}" text "${text}")
  string(REPLACE "]" "${close}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}\n")

  set(result "")
  set(newest "")
  set(newest_date "")
  set(in_release FALSE)
  set(item "")
  set(trailer "")
  foreach(line IN LISTS lines ITEMS "## ${open}end${close}")
    set(item_done FALSE)
    if(line MATCHES "^#+ " OR line MATCHES "^- " OR line STREQUAL "")
      set(item_done TRUE)
    endif()
    if(item_done AND NOT item STREQUAL "")
      string(REGEX REPLACE "[ \t]+" ";" words "${item}")
      _palabras_wrap("${words}" "    - " "      " wrapped)
      string(APPEND result "${wrapped}")
      set(item "")
    endif()

    if(line MATCHES "^## ")
      string(APPEND result "${trailer}")
      set(trailer "")
      set(in_release FALSE)
      if(line MATCHES "^## ${open}([0-9]+\\.[0-9]+\\.[0-9]+)${close} - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
        set(in_release TRUE)
        set(version ${CMAKE_MATCH_1})
        set(year ${CMAKE_MATCH_2})
        set(month_digits ${CMAKE_MATCH_3})
        set(day_digits ${CMAKE_MATCH_4})
        string(REGEX REPLACE "^0" "" month "${month_digits}")
        string(REGEX REPLACE "^0" "" day "${day_digits}")
        if(newest STREQUAL "")
          set(newest ${version})
          set(newest_date "${year}-${month_digits}-${day_digits}")
        else()
          string(APPEND result "\n")
        endif()
        _palabras_weekday(${year} ${month} ${day} weekday)
        math(EXPR month_index "${month} - 1")
        list(GET _palabras_months ${month_index} month_name)
        string(APPEND result "${PROJECT_NAME} (${version}) unstable; urgency=medium\n\n")
        set(trailer "\n -- ${contact}  ${weekday}, ${day_digits} ${month_name} ${year} 00:00:00 +0000\n")
      endif()
    elseif(NOT in_release)
    elseif(line MATCHES "^### (.+)$")
      string(APPEND result "  * ${CMAKE_MATCH_1}:\n")
    elseif(line MATCHES "^- (.*)$")
      set(item "${CMAKE_MATCH_1}")
    elseif(NOT item STREQUAL "" AND line MATCHES "^ +(.*)$")
      string(APPEND item " ${CMAKE_MATCH_1}")
    endif()
  endforeach()

  string(REPLACE "${semicolon}" ";" result "${result}")
  string(REPLACE "${open}" "[" result "${result}")
  string(REPLACE "${close}" "]" result "${result}")
  set(${out_text} "${result}" PARENT_SCOPE)
  set(${out_version} "${newest}" PARENT_SCOPE)
  set(${out_date} "${newest_date}" PARENT_SCOPE)
endfunction()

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
palabras_debian_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md "${PALABRAS_CONTACT}"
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
install(FILES README.md ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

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

# The source tarball holds what git tracks and nothing else; cmake/cpack_project.cmake
# leaves out the rest of the tree when cpack runs, since it changes after configuring.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
string(REGEX REPLACE "([][.^$*+?(){}|\\\\])" "\\\\\\1" source_dir_regex "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES "^${source_dir_regex}/\\.git(/|$)" "^${source_dir_regex}/build/")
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
