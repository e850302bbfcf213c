# Installs a build into a scratch prefix and checks what a desktop needs is
# there. Run as: cmake -DBUILD_DIR=... -DPREFIX=... -P CheckInstall.cmake

cmake_minimum_required(VERSION 3.16)

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(failures)
macro(expect condition)
    if(NOT (${ARGV}))
        list(APPEND failures "${ARGV}")
    endif()
endmacro()

include(GNUInstallDirs)
set(bin ${PREFIX}/${CMAKE_INSTALL_BINDIR})
set(share ${PREFIX}/${CMAKE_INSTALL_DATADIR})
foreach(file
        ${bin}/tesvalun ${bin}/tesvalun-batch ${bin}/tesvalun-start ${bin}/tesvalun-pedidos
        ${PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/tesvalun/tesvalun
        ${share}/applications/tesvalun.desktop ${share}/applications/tesvalun-pedidos.desktop
        ${share}/metainfo/example.tesvalun.tesvalun.metainfo.xml
        ${share}/man/man1/tesvalun.1.gz ${share}/man/man1/tesvalun-start.1.gz
        ${share}/man/man1/tesvalun-batch.1.gz ${share}/man/man1/tesvalun-pedidos.1.gz
        ${share}/doc/tesvalun/copyright ${share}/doc/tesvalun/changelog.gz
        ${share}/tesvalun/cenefa.png ${share}/tesvalun/help.pdf
        ${share}/tesvalun/es.lng ${share}/tesvalun/en.lng ${share}/tesvalun/Tesvalun.cnf
        ${share}/tesvalun/frases.es.txt ${share}/tesvalun/frases.en.txt
        ${share}/tesvalun/imagenes/rosa.png ${share}/tesvalun/imagenes/estrella.png)
    expect(EXISTS ${file})
endforeach()
expect(IS_DIRECTORY ${share}/tesvalun/proyectos)

# The icon in the theme's sizes, each a PNG of its size: signature, then the
# IHDR width and height.
foreach(size 48 64 128 256 512)
    set(icon ${share}/icons/hicolor/${size}x${size}/apps/tesvalun.png)
    expect(EXISTS ${icon})
    if(EXISTS ${icon})
        file(READ ${icon} header LIMIT 24 HEX)
        math(EXPR hex "${size}" OUTPUT_FORMAT HEXADECIMAL)
        string(REGEX REPLACE "^0x" "" hex "${hex}")
        string(LENGTH "${hex}" length)
        math(EXPR pad "8 - ${length}")
        string(REPEAT "0" ${pad} zeros)
        set(side "${zeros}${hex}")
        expect(header STREQUAL "89504e470d0a1a0a0000000d49484452${side}${side}")
    endif()
endforeach()

# Manual pages are gzip files (magic 1f 8b), the launcher's a link to the
# program's.
file(READ ${share}/man/man1/tesvalun.1.gz magic LIMIT 2 HEX)
expect(magic STREQUAL "1f8b")
expect(IS_SYMLINK ${share}/man/man1/tesvalun-start.1.gz)

# The desktop entry starts the launcher and names the installed icon.
file(STRINGS ${share}/applications/tesvalun.desktop entry)
expect("Type=Application" IN_LIST entry)
expect("Exec=tesvalun" IN_LIST entry)
expect("Icon=tesvalun" IN_LIST entry)
list(GET entry 0 first)
expect(first STREQUAL "[Desktop Entry]")

# What is typed is the launcher, its older name a link to it; its paths to
# the shipped files and to the program hold wherever the prefix is.
expect(IS_SYMLINK ${bin}/tesvalun-start)
file(STRINGS ${bin}/tesvalun launcher REGEX "^shipped=")
string(REGEX REPLACE "^shipped=\"\\$bindir/(.*)\"$" "\\1" relative "${launcher}")
expect(IS_DIRECTORY ${bin}/${relative} AND EXISTS ${bin}/${relative}/Tesvalun.cnf)
file(STRINGS ${bin}/tesvalun program REGEX "^exec ")
string(REGEX REPLACE "^exec \"\\$bindir/([^\"]*)\".*$" "\\1" relative "${program}")
expect(relative MATCHES "tesvalun$" AND EXISTS ${bin}/${relative} AND NOT IS_SYMLINK ${bin}/${relative})

if(failures)
    string(REPLACE ";" "\n  " failures "${failures}")
    message(FATAL_ERROR "install check failed:\n  ${failures}")
endif()
message(STATUS "install into ${PREFIX}: complete")
