# The shell in a web page, built with Emscripten's toolchain from this same project:
#   emcmake cmake -S . -B build/emscripten -DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node)
# The core's layers, the font tables and the sample drive's art come from the rules above;
# only the host (src/host/web/) and the page's files are added here. The generators are built
# with the same toolchain and run by node, with the build machine's files at hand (and their
# module loaded at once, not fetched as a page would).
foreach(tool dovrin_fontgen dovrin_artgen)
    target_link_options(${tool} PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node
                        -sWASM_ASYNC_COMPILATION=0)
endforeach()

set(DOVRIN_WEB_DRIVE "" CACHE PATH
    "A drive folder packed into the page instead of the sample drive")
set(DOVRIN_WEB_OUTPUT ${CMAKE_BINARY_DIR}/page CACHE PATH "Where the page is written")
set(web_dir ${CMAKE_CURRENT_SOURCE_DIR}/src/host/web)

# Exceptions cost a call through JavaScript for every call that may throw past a destructor,
# which the stepper's hot path cannot afford. The only exception the page needs is the host's
# stop on a restart, thrown by the web host and caught in the shell's run: those files are
# built with exceptions, the rest of the core without, so the stop passes through its frames
# without running their destructors (what their locals hold is lost once a restart).
#
# Every browser of these years has WebAssembly's sign extension (the 16-bit integers of the
# scripts), saturating conversions of floating-point numbers to integers (without them each
# conversion is a guarded sequence) and bulk memory copies: the core and the host use them.
set(web_features -msign-ext -mnontrapping-fptoint -mbulk-memory)
foreach(layer dovrin_machine dovrin_windows dovrin_accessories dovrin_script dovrin_desktop
              dovrin_fonts)
    target_compile_options(${layer} PRIVATE -fno-exceptions ${web_features})
endforeach()
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/src/desktop/shell.cpp
                            ${web_dir}/web_host.cpp ${web_dir}/web_main.cpp
                            PROPERTIES COMPILE_OPTIONS -fexceptions)

# The drive as the page gets it, without its tmp, which the shell fills itself: the sample
# drive as the native build assembles it, or the given folder as it is.
set(web_drive ${CMAKE_BINARY_DIR}/web-drive)
if(DOVRIN_WEB_DRIVE)
    file(GLOB_RECURSE web_drive_files CONFIGURE_DEPENDS ${DOVRIN_WEB_DRIVE}/*)
    set(web_drive_source ${DOVRIN_WEB_DRIVE})
    set(web_drive_depends ${web_drive_files})
else()
    set(web_drive_source ${dovrin_sample_drive_dir})
    set(web_drive_depends ${dovrin_sample_drive_dir}/dovrin.ini)
endif()
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/web-drive.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${web_drive}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${web_drive_source} ${web_drive}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${web_drive}/tmp
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/web-drive.stamp
    DEPENDS ${web_drive_depends}
    COMMENT "Staging the drive for the page"
    VERBATIM)
add_custom_target(dovrin_web_drive DEPENDS ${CMAKE_BINARY_DIR}/web-drive.stamp)
if(NOT DOVRIN_WEB_DRIVE)
    add_dependencies(dovrin_web_drive dovrin_sample_drive)
endif()

# Of the hosts' shared code the page takes the picture's colours and the search for changed
# pixels, so it shows the picture as the other hosts do.
add_executable(dovrin_web ${web_dir}/web_checker.cpp ${web_dir}/web_host.cpp
               ${web_dir}/web_main.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/host/common/picture.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/src/host/common/changed_runs.cpp)
add_dependencies(dovrin_web dovrin_web_drive)
target_link_libraries(dovrin_web PRIVATE dovrin_desktop)
target_compile_options(dovrin_web PRIVATE -fno-exceptions ${web_features})
set_target_properties(dovrin_web PROPERTIES
    OUTPUT_NAME index SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${DOVRIN_WEB_OUTPUT})
# A name of the Asyncify lists below that matches no function fails the link (see the script).
set_target_properties(dovrin_web PROPERTIES CXX_LINKER_LAUNCHER
                      ${CMAKE_CURRENT_SOURCE_DIR}/tools/check-asyncify-link)

# Asyncify lets the shell's waits give the page back to the browser: every function that may
# be on the stack when a wait sleeps is rewritten to unwind and resume, which slows it down.
# The functions below never reach a wait (the library's and the C library's, which only call
# back into code that never waits; the fault report, the held keys' hand-over and the frame's
# offer, whose calls into the host return at once; the main loop's run of quiet passes, whose
# statements only order lines and set variables), so they are left as they are: otherwise
# their calls through pointers, which Asyncify must assume may wait, would slow down every
# statement that reports a fault or copies a string, and every quiet pass.
# Binaryen inlines a function into its one caller before Asyncify sees it, however large: the
# quiet passes would become part of the main loop, which waits, and be rewritten with it. So
# only functions of up to 500 expressions are inlined so; the run of quiet passes and its span
# stay functions of their own, which the list below names.
set(asyncify_imports "['dovrin_page_wait','dovrin_page_yield','dovrin_page_ended','invoke_*']")
set(asyncify_never_waits
    "['std::*','void.std::*','bool.std::*','int.std::*','unsigned.int.std::*','long.std::*','unsigned.long.std::*','long.long.std::*','unsigned.long.long.std::*','double.std::*','float.std::*','char*.std::*','wchar_t*.std::*','virtual.thunk.to.std::*','operator.new*','operator.delete*','__cxa_*','__cxxabiv1::*','__dynamic_cast','__toread','__shgetc','__fseeko*','__ftello*','fflush','fclose','fread','fwrite','__fwritex','printf_core','pop_arg','out','pad','fmt_fp','vsnprintf','snprintf','vasprintf','vsscanf','sscanf','__floatscan','scanexp','strtox','strtod','dovrin::reportFault*','dovrin::InputPort::releaseHeldKeys*','dovrin::FramePresenter::*','dovrin::ScriptEngine::runQuietPasses*','dovrin::ScriptEngine::runSpan*']")
target_link_options(dovrin_web PRIVATE
    ${web_features}
    -fexceptions
    -sASYNCIFY=1
    "-sASYNCIFY_IMPORTS=${asyncify_imports}"
    "-sASYNCIFY_REMOVE=${asyncify_never_waits}"
    -sASYNCIFY_STACK_SIZE=65536
    -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=500
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=33554432
    -sTOTAL_STACK=1048576
    -sEXIT_RUNTIME=0
    -sENVIRONMENT=web
    "-sEXPORTED_FUNCTIONS=['_main','_dovrin_check_file','_malloc','_free']"
    "-sEXPORTED_RUNTIME_METHODS=['FS','UTF8ToString','stringToUTF8','lengthBytesUTF8']"
    --js-library ${web_dir}/web_library.js
    --preload-file ${web_drive}@/drive)
set_property(TARGET dovrin_web APPEND PROPERTY LINK_DEPENDS
    ${web_dir}/web_library.js ${CMAKE_BINARY_DIR}/web-drive.stamp)

# The page itself: its HTML, the JavaScript around the module (ES modules in page/) and the
# language reference that its help links to.
# The table of PC keys and the pointer's arrow come from the native hosts' headers.
file(GLOB page_modules CONFIGURE_DEPENDS ${web_dir}/page/*.js)
set(page_module_outputs)
foreach(module IN LISTS page_modules)
    get_filename_component(module_name ${module} NAME)
    list(APPEND page_module_outputs ${DOVRIN_WEB_OUTPUT}/page/${module_name})
endforeach()
set(page_files ${DOVRIN_WEB_OUTPUT}/index.html ${page_module_outputs}
               ${DOVRIN_WEB_OUTPUT}/page_tables.js ${DOVRIN_WEB_OUTPUT}/language.txt)
set(page_table_sources ${CMAKE_CURRENT_SOURCE_DIR}/src/host/common/pc_keys.h
                       ${CMAKE_CURRENT_SOURCE_DIR}/src/host/common/picture.h)
add_custom_command(
    OUTPUT ${page_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DOVRIN_WEB_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E copy ${web_dir}/index.html ${DOVRIN_WEB_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${DOVRIN_WEB_OUTPUT}/page
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DOVRIN_WEB_OUTPUT}/page
    COMMAND ${CMAKE_COMMAND} -E copy ${page_modules} ${DOVRIN_WEB_OUTPUT}/page
    COMMAND ${CMAKE_COMMAND} -DKEYS=${CMAKE_CURRENT_SOURCE_DIR}/src/host/common/pc_keys.h
            -DPICTURE=${CMAKE_CURRENT_SOURCE_DIR}/src/host/common/picture.h
            -DOUTPUT=${DOVRIN_WEB_OUTPUT}/page_tables.js
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/page_tables.cmake
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/docs/language.md
            ${DOVRIN_WEB_OUTPUT}/language.txt
    DEPENDS ${web_dir}/index.html ${page_modules} ${page_table_sources}
            ${CMAKE_CURRENT_SOURCE_DIR}/cmake/page_tables.cmake
            ${CMAKE_CURRENT_SOURCE_DIR}/docs/language.md
    COMMENT "Copying the page"
    VERBATIM)
add_custom_target(dovrin_web_page ALL DEPENDS ${page_files})
