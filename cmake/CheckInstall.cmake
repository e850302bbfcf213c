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
        ${bin}/tesvalun ${bin}/tesvalun-batch ${bin}/tesvalun-start
        ${share}/applications/tesvalun.desktop
        ${share}/icons/hicolor/256x256/apps/tesvalun.png
        ${share}/tesvalun/cenefa.png ${share}/tesvalun/help.pdf
        ${share}/tesvalun/es.lng ${share}/tesvalun/en.lng ${share}/tesvalun/Tesvalun.cnf
        ${share}/tesvalun/imagenes/rosa.png ${share}/tesvalun/imagenes/estrella.png)
    expect(EXISTS ${file})
endforeach()
expect(IS_DIRECTORY ${share}/tesvalun/proyectos)

# The icon is a 256 x 256 PNG: signature, then the IHDR width and height.
file(READ ${share}/icons/hicolor/256x256/apps/tesvalun.png header LIMIT 24 HEX)
expect(header STREQUAL "89504e470d0a1a0a0000000d494844520000010000000100")

# The desktop entry starts the launcher and names the installed icon.
file(STRINGS ${share}/applications/tesvalun.desktop entry)
expect("Type=Application" IN_LIST entry)
expect("Exec=tesvalun-start" IN_LIST entry)
expect("Icon=tesvalun" IN_LIST entry)
list(GET entry 0 first)
expect(first STREQUAL "[Desktop Entry]")

# The launcher's path to the shipped files holds wherever the prefix is.
file(STRINGS ${bin}/tesvalun-start launcher REGEX "^shipped=")
string(REGEX REPLACE "^shipped=\"\\$bindir/(.*)\"$" "\\1" relative "${launcher}")
expect(IS_DIRECTORY ${bin}/${relative} AND EXISTS ${bin}/${relative}/Tesvalun.cnf)

if(failures)
    string(REPLACE ";" "\n  " failures "${failures}")
    message(FATAL_ERROR "install check failed:\n  ${failures}")
endif()
message(STATUS "install into ${PREFIX}: complete")
