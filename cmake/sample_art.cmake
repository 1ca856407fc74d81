# The sample drive's pictures: ASCII-art sources in examples/drive/gfx-src/, turned into the
# BMP and ICO files of its gfx folder by a small tool of ours at build time, so that the
# repository holds no binary art. The files land in the build folder's sample-gfx/.
add_executable(dovrin_artgen ${CMAKE_CURRENT_SOURCE_DIR}/tools/artgen.cpp)

set(dovrin_sample_gfx_dir ${CMAKE_CURRENT_BINARY_DIR}/sample-gfx)
set(dovrin_sample_art)
foreach(picture ICON.ICO PROG.ICO WALL.BMP)
    get_filename_component(stem ${picture} NAME_WE)
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/examples/drive/gfx-src/${stem}.txt)
    set(output ${dovrin_sample_gfx_dir}/${picture})
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dovrin_sample_gfx_dir}
        COMMAND dovrin_artgen ${source} ${output}
        DEPENDS dovrin_artgen ${source}
        COMMENT "Drawing the sample drive's ${picture}"
        VERBATIM)
    list(APPEND dovrin_sample_art ${output})
endforeach()
add_custom_target(dovrin_sample_art ALL DEPENDS ${dovrin_sample_art})

# The sample drive's DOS programs: assembly sources in examples/drive/programs-src/, each
# assembled with nasm into a COM file of its name, which the drive's desk gets.
find_program(DOVRIN_NASM nasm)
if(NOT DOVRIN_NASM)
    message(FATAL_ERROR "nasm assembles the sample drive's DOS program; tools/install-deps "
                        "installs it")
endif()
# Assembles each .asm file of `source_dir` with nasm into a COM file of its name in
# `output_dir`; the COM files' paths go into `result`, and `whose` names them in the build's
# messages.
function(dovrin_assemble_programs source_dir output_dir whose result)
    file(GLOB sources CONFIGURE_DEPENDS ${source_dir}/*.asm)
    set(outputs)
    foreach(source ${sources})
        get_filename_component(stem ${source} NAME_WE)
        set(output ${output_dir}/${stem}.COM)
        add_custom_command(
            OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
            COMMAND ${DOVRIN_NASM} -f bin -o ${output} ${source}
            DEPENDS ${source}
            COMMENT "Assembling ${whose} ${stem}.COM"
            VERBATIM)
        list(APPEND outputs ${output})
    endforeach()
    set(${result} ${outputs} PARENT_SCOPE)
endfunction()

dovrin_assemble_programs(${CMAKE_CURRENT_SOURCE_DIR}/examples/drive/programs-src
                         ${CMAKE_CURRENT_BINARY_DIR}/sample-programs "the sample drive's"
                         dovrin_sample_programs)

# The whole sample drive as a run needs it, in the build folder's sample-drive/: the
# configuration, desk with its program, the drawn gfx and an empty tmp. Runs work on copies
# of it, never on examples/ itself.
set(dovrin_sample_drive_dir ${CMAKE_CURRENT_BINARY_DIR}/sample-drive)
file(GLOB dovrin_sample_desk CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/examples/drive/desk/*)
add_custom_command(
    OUTPUT ${dovrin_sample_drive_dir}/dovrin.ini
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dovrin_sample_drive_dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dovrin_sample_drive_dir}/tmp
        ${dovrin_sample_drive_dir}/gfx
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/examples/drive/desk
        ${dovrin_sample_drive_dir}/desk
    COMMAND ${CMAKE_COMMAND} -E copy ${dovrin_sample_programs} ${dovrin_sample_drive_dir}/desk
    COMMAND ${CMAKE_COMMAND} -E copy ${dovrin_sample_art} ${dovrin_sample_drive_dir}/gfx
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/examples/drive/dovrin.ini
        ${dovrin_sample_drive_dir}/dovrin.ini
    DEPENDS ${dovrin_sample_art} ${dovrin_sample_desk} ${dovrin_sample_programs}
        ${CMAKE_CURRENT_SOURCE_DIR}/examples/drive/dovrin.ini
    COMMENT "Assembling the sample drive"
    VERBATIM)
add_custom_target(dovrin_sample_drive ALL DEPENDS ${dovrin_sample_drive_dir}/dovrin.ini)

# The tests' own DOS programs: assembly sources in tests/host/programs/, assembled into the
# build folder's test-programs/.
set(dovrin_test_programs_dir ${CMAKE_CURRENT_BINARY_DIR}/test-programs)
dovrin_assemble_programs(${CMAKE_CURRENT_SOURCE_DIR}/tests/host/programs
                         ${dovrin_test_programs_dir} "the tests'" dovrin_test_programs)
add_custom_target(dovrin_test_programs ALL DEPENDS ${dovrin_test_programs})
