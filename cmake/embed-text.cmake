# Turns a text file of the page (its style or its script) into a C++ header holding it as one
# string constant, lines ending CR LF. Lines that are only a comment and the blanks that begin a
# line are left out: they cost every page bytes and tell its reader nothing.
# cmake -DINPUT=file -DOUTPUT=header -DNAME=kConstant -P embed-text.cmake
file(READ "${INPUT}" text)
if(NOT text MATCHES "^[\t\n\r -~]*$")
  message(FATAL_ERROR "${INPUT}: only ASCII text goes into the page")
endif()
string(REPLACE "\r" "" text "${text}")
string(REPLACE "\\" "\\\\" text "${text}")
string(REPLACE "\"" "\\\"" text "${text}")
# A list of lines: a ";" in the text would split them, so it is stood in for and put back.
string(REPLACE ";" "@SEMICOLON@" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(body "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[ \t]+" "" line "${line}")
  string(REGEX REPLACE "[ \t]+$" "" line "${line}")
  if(line STREQUAL "" OR line MATCHES "^//" OR line MATCHES "^/\\*.*\\*/$")
    continue()
  endif()
  string(REPLACE "@SEMICOLON@" ";" line "${line}")
  string(APPEND body "    \"${line}\\r\\n\"\n")
endforeach()
file(WRITE "${OUTPUT}.new" "// Made by the build from ${INPUT}.\n#pragma once\n\ninline constexpr char ${NAME}[] =\n${body};\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
