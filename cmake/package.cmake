# Installing and packaging: the programs, the sample drive under share/dovrin/drive, the
# documents and the man pages, which are written in scdoc (docs/man/*.scd) and converted at
# build time when scdoc is installed. `cpack -G DEB` in the build folder makes the Debian
# package.
include(GNUInstallDirs)

install(TARGETS dovrin-headless dovrin-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET dovrin)
    install(TARGETS dovrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The drive as the build assembled it, with its drawn pictures and an empty tmp.
install(DIRECTORY ${dovrin_sample_drive_dir}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/dovrin/drive)
install(FILES README.md docs/headless.md docs/language.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The editors' syntax files and the VS Code-style package.
install(DIRECTORY editors/ DESTINATION ${CMAKE_INSTALL_DATADIR}/dovrin/editors)

find_program(DOVRIN_SCDOC scdoc)
if(DOVRIN_SCDOC)
    set(dovrin_man_pages)
    foreach(page dovrin dovrin-headless dovrin-check)
        set(source ${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${page}.1.scd)
        set(output ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1)
        add_custom_command(
            OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
            COMMAND sh -c "${DOVRIN_SCDOC} < \"$0\" > \"$1\"" ${source} ${output}
            DEPENDS ${source}
            COMMENT "Converting the man page ${page}(1)"
            VERBATIM)
        list(APPEND dovrin_man_pages ${output})
    endforeach()
    add_custom_target(dovrin_man_pages ALL DEPENDS ${dovrin_man_pages})
    install(FILES ${dovrin_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    message(STATUS "scdoc not found: the man pages are not built (apt-get install scdoc)")
endif()

set(CPACK_PACKAGE_NAME dovrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Dovrin developers <dovrin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Mouse-driven desktop shell of a DOS PC, with its sample drive")
set(CPACK_PACKAGE_DESCRIPTION
    "Dovrin re-creates a desktop shell of a VGA DOS PC: windows, icons, a small script \
language, the PC speaker. dovrin runs it in a window, dovrin-headless on a virtual clock for \
tests and recordings, and dovrin-check checks scripts. The sample drive lies in \
/usr/share/dovrin/drive.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the library packages, found by dpkg-shlibdeps
set(CPACK_PACKAGE_INSTALL_DIRECTORY dovrin)
set(CPACK_STRIP_FILES ON)
include(CPack)
