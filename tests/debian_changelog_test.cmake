# Run by ctest in script mode: the Debian changelog made from MARKDOWN must be EXPECTED,
# byte for byte. What it made is left in ACTUAL, to compare by hand.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/debian_changelog.cmake)
palabras_debian_changelog(${MARKDOWN} palabras "Ana Gil <ana@example.invalid>" text version date)
file(WRITE ${ACTUAL} "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ACTUAL} ${EXPECTED} RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "${ACTUAL} is not ${EXPECTED}:\n${text}")
endif()
if(NOT version STREQUAL "2.0.0" OR NOT date STREQUAL "2024-02-29")
  message(FATAL_ERROR "newest release: '${version}' of '${date}', not 2.0.0 of 2024-02-29")
endif()
