# Writes the page's copy of the PC keys and of the pointer's arrow, read from the headers the
# native hosts use, so that one table of each serves every host:
#   cmake -DKEYS=pc_keys.h -DPICTURE=picture.h -DOUTPUT=page_tables.js -P page_tables.cmake
file(READ ${KEYS} keys_text)
string(REGEX MATCHALL "{\"[A-Z0-9]+\", [0-9]+, [0-9]+}" keys "${keys_text}")
list(LENGTH keys key_count)
if(key_count LESS 1)
    message(FATAL_ERROR "${KEYS}: no {\"NAME\", ascii, scan} entries found for the page")
endif()

file(READ ${PICTURE} picture_text)
string(REGEX MATCH "kRows = {[^}]*}" rows_text "${picture_text}")
string(REGEX MATCHALL "\"[X. ]+\"" rows "${rows_text}")
list(LENGTH rows row_count)
if(row_count LESS 1)
    message(FATAL_ERROR "${PICTURE}: the pointer's rows (kRows) were not found for the page")
endif()

set(js "// Made when the page is built, from src/host/common/pc_keys.h and picture.h.\n")
string(APPEND js "export var DOVRIN_TABLES = {\n  // The PC keys that type no printable character: [ASCII code, scan code].\n  keys: {\n")
foreach(key IN LISTS keys)
    string(REGEX REPLACE "{\"([A-Z0-9]+)\", ([0-9]+), ([0-9]+)}" "    \\1: [\\2, \\3],\n" line
                         "${key}")
    string(APPEND js "${line}")
endforeach()
string(APPEND js "  },\n  // The pointer's arrow: 'X' outline, '.' fill, ' ' see-through.\n  arrow: [\n")
foreach(row IN LISTS rows)
    string(REPLACE "\"" "'" row "${row}")
    string(APPEND js "    ${row},\n")
endforeach()
string(APPEND js "  ],\n};\n")
file(WRITE ${OUTPUT} "${js}")
