# Runs tools/check-includes.cmake on small trees written here, one a case, each a clean tree of
# every layer with one file added or changed, and checks that the check passes or fails with the
# offending file, line and reason.
#   cmake -DCHECKER=<check-includes.cmake> -DWORK=<scratch folder> -P include_check_test.cmake
cmake_minimum_required(VERSION 3.20)

# A tree whose includes all run downwards, and the core headers its hosts and programs may take.
set(clean_tree
    "src/machine/host.h|#pragma once\n#include <string>\n"
    "src/machine/clock.h|#pragma once\n#include \"machine/host.h\"\n"
    "src/windows/window_manager.h|#pragma once\n#include \"machine/clock.h\"\n"
    "src/accessories/viewer.cpp|#include \"windows/window_manager.h\"\n"
    "src/script/engine.h|#pragma once\n#include \"windows/window_manager.h\"\n"
    "src/script/engine.cpp|#include \"engine.h\"\n"
    "src/desktop/shell.h|#pragma once\n#include \"script/engine.h\"\n"
    "src/desktop/face.h|#pragma once\n#include <string>\n#include \"machine/host.h\"\n"
    "src/desktop/face.cpp|#include \"desktop/face.h\"\n#include \"desktop/shell.h\"\n"
    "src/host/common/runner.h|#pragma once\n#include \"desktop/face.h\"\n"
    "src/host/headless/host.cpp|#include \"host/common/runner.h\"\n#include \"machine/host.h\"\n"
    "src/host/sdl/window.cpp|#include <SDL.h>\n#include \"desktop/face.h\"\n"
    "apps/tool/main.cpp|#include \"host/headless/host.h\"\n#include \"helper.h\"\n"
    "apps/tool/helper.h|#pragma once\n"
    "src/host/headless/host.h|#pragma once\n"
    "tests/anything.cpp|#include \"host/sdl/window.h\"\n"
    "tools/core-face.txt|# The faces.\nhost/common desktop/face.h\nhost/headless machine/host.h\nhost/sdl desktop/face.h\n")

# Each case: a name, the files it writes over the clean tree, and the text the check must print
# ("" for a tree that passes).
set(cases
    "clean" "" ""
    "machine includes windows"
    "src/machine/clock.h|#pragma once\n\n#include \"windows/window_manager.h\"\n"
    "src/machine/clock.h:3: includes windows/window_manager.h: machine must not include from windows, which lies above it"
    "windows includes script through a relative path"
    "src/windows/window_manager.h|#pragma once\n#include \"../script/engine.h\"\n"
    "src/windows/window_manager.h:2: includes ../script/engine.h: windows must not include from script"
    "the core includes a host"
    "src/desktop/shell.h|#pragma once\n#include \"host/common/runner.h\"\n"
    "src/desktop/shell.h:2: includes host/common/runner.h: desktop must not include from host/common"
    "a host includes its neighbour"
    "src/host/sdl/window.cpp|#include \"host/headless/host.h\"\n"
    "src/host/sdl/window.cpp:1: includes host/headless/host.h: host/sdl must not include from host/headless, which lies beside it"
    "a program includes a core header it was not given"
    "apps/tool/main.cpp|#include <vector>\n#include \"script/engine.h\"\n"
    "apps/tool/main.cpp:2: includes script/engine.h: apps/tool takes from the core only the headers"
    "SDL outside the window host"
    "src/desktop/shell.h|#pragma once\n#include <SDL2/SDL.h>\n"
    "src/desktop/shell.h:2: includes <SDL2/SDL.h>: only src/host/sdl knows SDL"
    "a folder that is no layer"
    "src/extra/thing.cpp|// Nothing.\n"
    "src/extra/thing.cpp:1: src/extra/thing.cpp lies in a folder that is no layer"
    "a face passes on a core header"
    "src/desktop/face.h|#pragma once\n#include \"machine/host.h\"\n#include \"script/engine.h\"\n"
    "src/desktop/face.h:3: includes script/engine.h: a face of the core takes from the core only the other faces"
    "an allowed header nobody includes"
    "src/host/headless/host.cpp|#include \"host/common/runner.h\"\n"
    "\"host/headless machine/host.h\" is allowed but included nowhere")

function(write_files root)
    foreach(entry IN LISTS ARGN)
        if(entry STREQUAL "")
            continue()
        endif()
        string(FIND "${entry}" "|" bar)
        string(SUBSTRING "${entry}" 0 ${bar} path)
        math(EXPR start "${bar} + 1")
        string(SUBSTRING "${entry}" ${start} -1 text)
        file(WRITE "${root}/${path}" "${text}")
    endforeach()
endfunction()

set(failures 0)
list(LENGTH cases count)
math(EXPR last "${count} - 1")
foreach(index RANGE 0 ${last} 3)
    math(EXPR files_at "${index} + 1")
    math(EXPR expect_at "${index} + 2")
    list(GET cases ${index} name)
    list(GET cases ${files_at} files)
    list(GET cases ${expect_at} expected)
    string(MAKE_C_IDENTIFIER "${name}" folder)
    set(root "${WORK}/${folder}")
    file(REMOVE_RECURSE "${root}")
    write_files("${root}" ${clean_tree})
    write_files("${root}" "${files}")
    execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECKER}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    string(FIND "${output}" "${expected}" found)
    if(expected STREQUAL "")
        if(NOT result EQUAL 0)
            message("FAILED ${name}: the check failed on a clean tree:\n${output}")
            math(EXPR failures "${failures} + 1")
        endif()
    elseif(result EQUAL 0 OR found EQUAL -1)
        message("FAILED ${name}: expected a failure saying\n  ${expected}\ngot (exit ${result}):\n${output}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} case(s) of the include check failed")
endif()
