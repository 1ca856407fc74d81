# Checks the include edges of src/ and apps/: a folder includes only its own headers and those
# of the layers below it, in the order
#   machine < windows < accessories < script < desktop < host/common
#            < host/headless, host/sdl, host/web < apps/<program>
# where the hosts beside each other and the programs beside each other are strangers. Hosts and
# programs take from the core (machine to desktop) only the headers that tools/core-face.txt
# lists for them; such a header (a face of the core) takes from the core only other faces, so a
# face cannot pass the rest of the core on. SDL's headers belong to src/host/sdl alone. Tests and benchmarks may
# include anything and are not read.
#   cmake -DROOT=<checkout> [-DALLOW=<list>] [-DSTAMP=<file>] -P tools/check-includes.cmake
# Every offence is printed as FILE:LINE: what is wrong, and any offence fails the run; on
# success STAMP, when given, is written, so that the build runs the check again only when a
# source changes.
cmake_minimum_required(VERSION 3.20)

if(NOT ROOT)
    message(FATAL_ERROR "check-includes: give the checkout as -DROOT=<folder>")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
if(NOT ALLOW)
    set(ALLOW "${ROOT}/tools/core-face.txt")
endif()

set(core_layers machine windows accessories script desktop)
set(hosts headless sdl web)

# The unit (a layer, a host or a program) that a path below ROOT belongs to, and its rank; an
# empty unit for a path outside src/ and apps/, "?" for a folder that is no layer.
function(unit_of relative out_unit out_rank)
    set(unit "")
    set(rank -1)
    if(relative MATCHES "^src/host/([^/]+)/")
        set(unit "host/${CMAKE_MATCH_1}")
        if(CMAKE_MATCH_1 STREQUAL "common")
            set(rank 5)
        elseif(CMAKE_MATCH_1 IN_LIST hosts)
            set(rank 6)
        else()
            set(unit "?")
        endif()
    elseif(relative MATCHES "^src/([^/]+)/")
        set(unit "${CMAKE_MATCH_1}")
        list(FIND core_layers "${unit}" rank)
        if(rank EQUAL -1)
            set(unit "?")
        endif()
    elseif(relative MATCHES "^apps/([^/]+)/")
        set(unit "apps/${CMAKE_MATCH_1}")
        set(rank 7)
    elseif(relative MATCHES "^(src|apps)/")
        set(unit "?")
    endif()
    set(${out_unit} "${unit}" PARENT_SCOPE)
    set(${out_rank} ${rank} PARENT_SCOPE)
endfunction()

# The allowed core headers of hosts and programs, as "unit header" entries.
set(allowed "")
set(allow_lines "")
if(EXISTS "${ALLOW}")
    file(STRINGS "${ALLOW}" allow_lines)
endif()
foreach(line IN LISTS allow_lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
        continue()
    endif()
    string(REGEX REPLACE "[ \t]+" " " line "${line}")
    list(APPEND allowed "${line}")
endforeach()
set(used "")
# The faces themselves, as paths below src/.
set(faces "")
foreach(entry IN LISTS allowed)
    string(REGEX REPLACE "^[^ ]+ " "" face "${entry}")
    list(APPEND faces "${face}")
endforeach()

set(offences 0)
macro(offend file text)
    string(FIND "${content}" "${text}" at)
    string(SUBSTRING "${content}" 0 ${at} before)
    string(REGEX MATCHALL "\n" newlines "${before}")
    list(LENGTH newlines line_number)
    math(EXPR line_number "${line_number} + 1")
    string(JOIN "" what ${ARGN})
    message("${file}:${line_number}: ${what}")
    math(EXPR offences "${offences} + 1")
endmacro()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/src/*.h" "${ROOT}/src/*.cpp"
     "${ROOT}/apps/*.h" "${ROOT}/apps/*.cpp")
list(SORT sources)
foreach(source IN LISTS sources)
    unit_of("${source}" unit rank)
    if(unit STREQUAL "?")
        message("${source}:1: ${source} lies in a folder that is no layer of the core, no host "
                "and no program")
        math(EXPR offences "${offences} + 1")
        continue()
    endif()
    file(READ "${ROOT}/${source}" content)
    file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include")
    get_filename_component(folder "${ROOT}/${source}" DIRECTORY)
    foreach(directive IN LISTS includes)
        if(NOT directive MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
            continue()
        endif()
        set(quoted ${CMAKE_MATCH_1})
        set(header "${CMAKE_MATCH_2}")
        if(header MATCHES "^SDL2?[/_.]" AND NOT unit STREQUAL "host/sdl")
            offend("${source}" "${directive}" "includes <${header}>: only src/host/sdl knows SDL")
            continue()
        endif()
        # A header named from src/ (the one include folder of the project), or else one beside
        # the including file; any other is a system or generated header.
        set(target "")
        if(EXISTS "${ROOT}/src/${header}")
            set(target "src/${header}")
        elseif(quoted STREQUAL "\"" AND EXISTS "${folder}/${header}")
            get_filename_component(target "${folder}/${header}" ABSOLUTE)
            file(RELATIVE_PATH target "${ROOT}" "${target}")
        endif()
        if(target STREQUAL "")
            continue()
        endif()
        unit_of("${target}" target_unit target_rank)
        file(RELATIVE_PATH source_below_src "${ROOT}/src" "${ROOT}/${source}")
        file(RELATIVE_PATH target_below_src "${ROOT}/src" "${ROOT}/${target}")
        if(source_below_src IN_LIST faces AND target_rank LESS 5 AND
           NOT target_below_src IN_LIST faces)
            offend("${source}" "${directive}"
                   "includes ${header}: a face of the core takes from the core only the other "
                   "faces that tools/core-face.txt lists")
            continue()
        endif()
        if(target_unit STREQUAL unit)
            continue()
        endif()
        if(target_unit STREQUAL "" OR target_unit STREQUAL "?")
            offend("${source}" "${directive}" "includes ${header}, which lies outside the layers")
        elseif(target_rank GREATER rank)
            offend("${source}" "${directive}"
                   "includes ${header}: ${unit} must not include from ${target_unit}, which "
                   "lies above it")
        elseif(target_rank EQUAL rank)
            offend("${source}" "${directive}"
                   "includes ${header}: ${unit} must not include from ${target_unit}, which "
                   "lies beside it")
        elseif(rank GREATER_EQUAL 5 AND target_rank LESS 5)
            file(RELATIVE_PATH face "${ROOT}/src" "${ROOT}/${target}")
            if("${unit} ${face}" IN_LIST allowed)
                list(APPEND used "${unit} ${face}")
            else()
                offend("${source}" "${directive}"
                       "includes ${header}: ${unit} takes from the core only the headers that "
                       "tools/core-face.txt lists for it")
            endif()
        endif()
    endforeach()
endforeach()

# An entry nobody needs any more is taken out, so that the list only ever narrows.
foreach(entry IN LISTS allowed)
    if(NOT entry IN_LIST used)
        message("${ALLOW}: \"${entry}\" is allowed but included nowhere; remove the line")
        math(EXPR offences "${offences} + 1")
    endif()
endforeach()

if(offences GREATER 0)
    message(FATAL_ERROR "check-includes: ${offences} include(s) break the layers")
endif()
if(STAMP)
    file(WRITE "${STAMP}" "The includes of src/ and apps/ keep to their layers.\n")
endif()
