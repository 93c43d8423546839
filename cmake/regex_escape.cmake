# Sets OUT to TEXT with every character that a CMake regular expression gives a meaning
# escaped, so that the pattern matches TEXT literally, as in a path.
function(palabras_regex_escape text out)
  string(REGEX REPLACE "([][.^$*+?(){}|\\\\])" "\\\\\\1" escaped "${text}")
  set(${out} "${escaped}" PARENT_SCOPE)
endfunction()
