# Writes a resource string table from a C++ table of {id, "text"} entries, so that a program's
# messages are written once (in its pure core) and its string table follows them.
#   cmake -DSOURCE=messages.cpp -DOUTPUT=messages.rc -DMIN_ID=133 -P gen-string-table.cmake
# Ids below MIN_ID are left out (the kernel status texts come from the frame's table).
file(READ ${SOURCE} text)
# A ";" in a text would split CMake's list of entries: it is held as a marker until written.
string(REPLACE ";" "<SEMICOLON>" text "${text}")
set(piece "\"([^\"\\\\]|\\\\.)*\"[ \t\r\n]*")
string(REGEX MATCHALL "\\{[0-9]+,[ \t\r\n]*(${piece})+\\}" entries "${text}")
set(out "// Generated from ${SOURCE}; do not edit.\nSTRINGTABLE\nBEGIN\n")
foreach(e ${entries})
  string(REGEX REPLACE "^\\{([0-9]+),.*$" "\\1" id "${e}")
  string(REGEX REPLACE "^\\{[0-9]+,[ \t\r\n]*(.*[^ \t\r\n])[ \t\r\n]*\\}$" "\\1" str "${e}")
  # Adjacent literals become one.
  string(REGEX REPLACE "\"[ \t\r\n]+\"" "" str "${str}")
  string(REPLACE "<SEMICOLON>" ";" str "${str}")
  if(id GREATER_EQUAL MIN_ID)
    string(APPEND out "  ${id}, ${str}\n")
  endif()
endforeach()
string(APPEND out "END\n")
file(WRITE ${OUTPUT}.tmp "${out}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
