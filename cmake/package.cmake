# Installing and packaging: the programs, the sample drive under share/dovrin/drive, the
# documents, the menu entry with its icon and the man pages, which are written in scdoc
# (docs/man/*.scd) and converted and compressed at build time when scdoc is installed. `cpack -G DEB` in the build folder makes the Debian
# package.
include(GNUInstallDirs)

install(TARGETS dovrin-headless dovrin-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET dovrin)
    install(TARGETS dovrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The drive as the build assembled it, with its drawn pictures and an empty tmp.
install(DIRECTORY ${dovrin_sample_drive_dir}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/dovrin/drive)
# The README of the package: README.md without the parts between the lines
# "<!-- package: leave out -->" and "<!-- package: end -->" (the make targets, the build, the
# source tree) and without the pictures, which the package does not ship; its links to docs/
# point beside it, where the package puts those documents, and its link to editors/ to
# /usr/share/dovrin/editors, where the package puts those.
set(dovrin_package_readme ${CMAKE_CURRENT_BINARY_DIR}/package/README.md)
add_custom_command(
    OUTPUT ${dovrin_package_readme}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/package
    COMMAND sh -c "sed -e '/<!-- package: leave out -->/,/<!-- package: end -->/d' -e '/^!\\[.*\\](.*)$/d' -e 's|docs/\\([a-z]*\\.md\\)|\\1|g' -e 's|](editors/)|](/usr/share/dovrin/editors/)|g' \"$0\" | cat -s > \"$1\""
            ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${dovrin_package_readme}
    DEPENDS README.md
    VERBATIM)
add_custom_target(dovrin_package_readme ALL DEPENDS ${dovrin_package_readme})
install(FILES ${dovrin_package_readme} docs/debugging.md docs/headless.md docs/language.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What Debian asks of every package: the copyright file and the compressed changelog.
set(dovrin_changelog ${CMAKE_CURRENT_BINARY_DIR}/package/changelog.gz)
add_custom_command(
    OUTPUT ${dovrin_changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/package
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${CMAKE_CURRENT_SOURCE_DIR}/docs/package/changelog
            ${dovrin_changelog}
    DEPENDS docs/package/changelog
    VERBATIM)
add_custom_target(dovrin_changelog ALL DEPENDS ${dovrin_changelog})
install(FILES docs/package/copyright ${dovrin_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The menu entry and its icon.
install(FILES docs/package/dovrin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES docs/package/dovrin.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The editors' syntax files and the VS Code-style package.
install(DIRECTORY editors/ DESTINATION ${CMAKE_INSTALL_DATADIR}/dovrin/editors)

find_program(DOVRIN_SCDOC scdoc)
if(DOVRIN_SCDOC)
    set(dovrin_man_pages)
    foreach(page dovrin dovrin-headless dovrin-check)
        set(source ${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${page}.1.scd)
        set(output ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1.gz)
        add_custom_command(
            OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
            COMMAND sh -c "${DOVRIN_SCDOC} < \"$0\" | gzip -9n > \"$1\"" ${source} ${output}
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
set(CPACK_PACKAGE_CONTACT "Dovrin developers <dovrin@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Mouse-driven desktop shell of a DOS PC, with its sample drive")
# The description's lines stay within 80 columns, as Debian asks.
set(CPACK_PACKAGE_DESCRIPTION
    "Dovrin re-creates a desktop shell of a VGA DOS PC: windows, icons, a small
script language, the PC speaker. dovrin runs it in a window on your own drive,
dovrin-headless on a virtual clock for tests and recordings, and dovrin-check
checks scripts. The sample drive lies in /usr/share/dovrin/drive.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the library packages, found by dpkg-shlibdeps
# DOSBox runs the desk's DOS programs, and bubblewrap boxes it in.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dosbox, bubblewrap")
set(CPACK_PACKAGE_INSTALL_DIRECTORY dovrin)
set(CPACK_STRIP_FILES ON)
include(CPack)
