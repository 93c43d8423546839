# Read by cpack for each package it makes. The source tarball is to hold the files git
# tracks, so every untracked file or folder in the tree now, ignored or not, is left out.
# Outside a git checkout (an unpacked tarball) there is nothing but tracked files to take.
if(NOT CPACK_INSTALLED_DIRECTORIES)
  return()
endif()
list(GET CPACK_INSTALLED_DIRECTORIES 0 source_dir)
execute_process(COMMAND git -C ${source_dir} rev-parse --show-toplevel
                OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed ERROR_QUIET)
if(failed)
  return()
endif()
file(REAL_PATH "${source_dir}" real_source_dir)
file(REAL_PATH "${top}" real_top)
if(NOT real_top STREQUAL real_source_dir)
  return()
endif()
execute_process(COMMAND git -C ${source_dir} -c core.quotePath=false ls-files --others --directory
                OUTPUT_VARIABLE untracked RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "git could not list the untracked files of ${source_dir}")
endif()
string(REGEX REPLACE "([][.^$*+?(){}|\\\\])" "\\\\\\1" source_regex "${source_dir}")
string(REGEX REPLACE "\n$" "" untracked "${untracked}")
string(REPLACE "\n" ";" untracked "${untracked}")
foreach(path IN LISTS untracked)
  string(REGEX REPLACE "([][.^$*+?(){}|\\\\])" "\\\\\\1" path_regex "${path}")
  if(path MATCHES "/$")
    list(APPEND CPACK_IGNORE_FILES "^${source_regex}/${path_regex}")
  else()
    list(APPEND CPACK_IGNORE_FILES "^${source_regex}/${path_regex}$")
  endif()
endforeach()
