# What a release is made of: the version label, the install rules, the source tarball and
# the binary archive. The distributions' own packages are made from the source tarball
# with packaging/.
include(GNUInstallDirs)

# The version is project()'s, which must be CHANGELOG.md's newest release; a build with
# changes listed under [Unreleased] is not that release and says so, as VERSION+git.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md changelog_lines REGEX "^(## |- )")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set(palabras_unreleased FALSE)
set(section "")
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^## \\[([^]]+)\\]( - ([0-9-]+))?$")
    set(section ${CMAKE_MATCH_1})
    set(PALABRAS_RELEASE_DATE "${CMAKE_MATCH_3}")
    if(NOT section STREQUAL "Unreleased")
      break()
    endif()
  elseif(section STREQUAL "Unreleased" AND line MATCHES "^- ")
    set(palabras_unreleased TRUE)
  endif()
endforeach()
if(NOT section STREQUAL PROJECT_VERSION OR PALABRAS_RELEASE_DATE STREQUAL "")
  message(FATAL_ERROR "CHANGELOG.md's newest release is '${section}' dated '${PALABRAS_RELEASE_DATE}', "
                      "project() says ${PROJECT_VERSION}: they must agree")
endif()
set(palabras_version ${PROJECT_VERSION})
if(palabras_unreleased)
  string(APPEND palabras_version "+git")
endif()
message(STATUS "palabras version: ${palabras_version}")

configure_file(palabras.1.in ${PROJECT_BINARY_DIR}/palabras.1 @ONLY)

install(TARGETS palabras RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/palabras.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Distributions ship the license their own way, so a plain install leaves it out; the
# binary archive carries it.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME palabras)
set(CPACK_PACKAGE_VERSION ${palabras_version})
set(CPACK_GENERATOR TGZ)
if(palabras_debian_arch)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${palabras_version}-linux-${palabras_debian_arch})
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
                                 "${PROJECT_BINARY_DIR};${PROJECT_NAME};license;/")
set(CPACK_STRIP_FILES ON)
# Archives and cpack's staging go to the build folder, wherever cpack is run from.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})

# The source tarball holds what git tracks and nothing else; cmake/cpack_project.cmake
# leaves out the rest of the tree when cpack runs, since it changes after configuring.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${palabras_version})
include(${CMAKE_CURRENT_LIST_DIR}/regex_escape.cmake)
palabras_regex_escape("${PROJECT_SOURCE_DIR}" source_dir_regex)
palabras_regex_escape("${PROJECT_BINARY_DIR}" binary_dir_regex)
set(CPACK_SOURCE_IGNORE_FILES "^${source_dir_regex}/\\.git(/|$)" "^${source_dir_regex}/build/"
                              "^${binary_dir_regex}/")
# CPack writes the patterns into its configuration unescaped, to be read again there.
string(REPLACE "\\" "\\\\" CPACK_SOURCE_IGNORE_FILES "${CPACK_SOURCE_IGNORE_FILES}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake)
include(CPack)
