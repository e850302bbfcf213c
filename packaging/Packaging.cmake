# A proper place on the desktop and the Debian package: the icon in the
# theme's sizes, the desktop entry, AppStream metadata, manual pages, the
# copyright and changelog, and the CPack settings that make
# tesvalun_<version>_<arch>.deb (scripts/package.sh).

include(GNUInstallDirs)

set(TESVALUN_CONTACT "equipo@tesvalun.example" CACHE STRING "The team's address: maintainer and AppStream contact")
set(TESVALUN_WEB "https://tesvalun.example" CACHE STRING "Where the project's pages and screenshots are published")
set(TESVALUN_MAINTAINER "Tesvalun team <${TESVALUN_CONTACT}>")
# AppStream's component id, a reverse domain name of the web address.
set(TESVALUN_APP_ID example.tesvalun.tesvalun)
set(TESVALUN_RELEASE_DATE 2026-12-18)

set(_pkg_source ${PROJECT_SOURCE_DIR}/packaging)
set(_pkg_build ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_pkg_build})

# The package's version comes from the project; the changelog must say it.
file(STRINGS ${_pkg_source}/changelog _latest LIMIT_COUNT 1)
if(NOT _latest MATCHES "^tesvalun \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog: the latest entry is not version ${PROJECT_VERSION}: ${_latest}")
endif()

set(_gzipped)
function(_tesvalun_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${output} -P ${PROJECT_SOURCE_DIR}/cmake/GzipFile.cmake
        DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/GzipFile.cmake
        VERBATIM)
    set(_gzipped ${_gzipped} ${output} PARENT_SCOPE)
endfunction()

# Manual pages: the window program's (which also covers the launcher), the
# batch command's and the orders program's.
set(_man_pages ${_pkg_source}/tesvalun.1 ${PROJECT_SOURCE_DIR}/batch/tesvalun-batch.1
    ${PROJECT_SOURCE_DIR}/orders/tesvalun-pedidos.1)
set(_man_files)
foreach(_page IN LISTS _man_pages)
    get_filename_component(_name ${_page} NAME)
    _tesvalun_gzip(${_page} ${_pkg_build}/${_name}.gz)
    list(APPEND _man_files ${_pkg_build}/${_name}.gz)
endforeach()
file(CREATE_LINK tesvalun.1.gz ${_pkg_build}/tesvalun-start.1.gz SYMBOLIC)
_tesvalun_gzip(${_pkg_source}/changelog ${_pkg_build}/changelog.gz)

set(TESVALUN_SCREENSHOT_URL ${TESVALUN_WEB}/screenshots/${PROJECT_VERSION}/muestra.png)
configure_file(${_pkg_source}/tesvalun.metainfo.xml.in ${_pkg_build}/${TESVALUN_APP_ID}.metainfo.xml @ONLY)

add_custom_target(tesvalun_packaging ALL DEPENDS ${_gzipped})

# The screenshot the metadata names: the sample design as the preview shows
# it, drawn by the batch command; it is published at TESVALUN_SCREENSHOT_URL,
# not installed.
add_custom_command(OUTPUT ${_pkg_build}/muestra.png
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
        $<TARGET_FILE:tesvalun-batch> -q --preview -d ${TESVALUN_RUN_DIR}
        -o ${_pkg_build}/muestra.png ${TESVALUN_RUN_DIR}/proyectos/bodas-de-oro.prj
    DEPENDS tesvalun-batch ${TESVALUN_RUN_DIR}/proyectos/bodas-de-oro.prj
    COMMENT "Drawing the screenshot of the sample design"
    VERBATIM)
add_custom_target(tesvalun_screenshot DEPENDS ${_pkg_build}/muestra.png)
add_dependencies(tesvalun_screenshot tesvalun_run_folder)

install(FILES ${PROJECT_SOURCE_DIR}/data/tesvalun.desktop ${PROJECT_SOURCE_DIR}/data/tesvalun-pedidos.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(_size 48 64 128 256 512)
    install(FILES ${TESVALUN_ASSETS_DIR}/icons/${_size}x${_size}/tesvalun.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
install(FILES ${_pkg_build}/${TESVALUN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_man_files} ${_pkg_build}/tesvalun-start.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_pkg_source}/copyright ${_pkg_build}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tesvalun)
install(FILES ${_pkg_source}/tesvalun.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tesvalun)

# A stripped install (the package's) also drops the compilers' notes, as
# Debian's own packaging does.
if(CMAKE_OBJCOPY)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            foreach(_program ${CMAKE_INSTALL_LIBEXECDIR}/tesvalun/tesvalun ${CMAKE_INSTALL_BINDIR}/tesvalun-batch
                     ${CMAKE_INSTALL_BINDIR}/tesvalun-pedidos)
                set(_path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${_program}\")
                if(EXISTS \"\${_path}\")
                    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"\${_path}\")
                endif()
            endforeach()
        endif()")
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tesvalun)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tesvalun team")
set(CPACK_PACKAGE_CONTACT ${TESVALUN_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "design and print decorative ribbons")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Tesvalun designs and prints decorative ribbons for shops: a band of a given
length and height carrying one or two lines of text, up to two pictures and,
on screen, a border strip along its edges. The preview is recomposed at every
change, and printing sends one page of exactly the ribbon's size to the
configured printer, without a print dialog. The interface is in Spanish or
English.

The package holds the window program (started from the desktop menu through
tesvalun-start, which keeps each user's working folder up to date), the batch
command tesvalun-batch for proofs to PDF or PNG and for printing a day's
orders from a spreadsheet, the orders program tesvalun-pedidos that keeps
the shop's order book with previews, proofs and print runs, sample designs
and pictures, and the help.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The default design's fonts, Qt's own Spanish texts, the spelling's
# dictionaries and the order book's database drivers (the local file's and
# the shop server's), Qt plugins dpkg-shlibdeps cannot see; it adds the
# libraries. Ayuda opens help.pdf through xdg-open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, qttranslations5-l10n, hunspell-es, hunspell-en-us, libqt5sql5-sqlite, libqt5sql5-psql")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups, printer-driver-cups-pdf, xdg-utils, evince | pdf-viewer")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
