# Renders a man page the ways a reader meets it and fails on any warning.
# Run as: cmake -DPAGE=... -P CheckManPage.cmake

cmake_minimum_required(VERSION 3.16)

find_program(GROFF groff)
find_program(MAN man)
if(NOT GROFF OR NOT MAN)
    message(FATAL_ERROR "groff and man are needed (Debian packages groff-base, man-db)")
endif()

set(failures)
# groff with every warning on; man as a terminal of 80 columns shows it.
execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${PAGE}
    RESULT_VARIABLE result ERROR_VARIABLE warnings OUTPUT_QUIET)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    list(APPEND failures "groff: ${result} ${warnings}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 LC_ALL=C.UTF-8
    ${MAN} --warnings -l ${PAGE}
    RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    list(APPEND failures "man: ${result} ${warnings}")
endif()
# Every section a reader looks for is there.
foreach(section NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES)
    string(FIND "${text}" "\n${section}\n" at)
    if(at LESS 0)
        list(APPEND failures "no section ${section}")
    endif()
endforeach()

if(failures)
    string(REPLACE ";" "\n  " failures "${failures}")
    message(FATAL_ERROR "${PAGE}:\n  ${failures}")
endif()
message(STATUS "${PAGE} renders without warnings")
