# Fails when a file of the core includes a QtWidgets or QtPrintSupport header,
# CUPS or the window's code, or when the core links anything but Qt Core and
# Gui: the core must build and run where there are no widgets and no
# printing system.
#   cmake -DCORE_DIR=... -DWIDGETS_DIR=<.../QtWidgets> -DPRINT_DIR=<.../QtPrintSupport>
#         -DCORE_LINKS=<the core's link libraries, comma-separated> -P CheckCoreLayering.cmake
cmake_policy(SET CMP0057 NEW)
file(GLOB _sources ${CORE_DIR}/*.h ${CORE_DIR}/*.cpp)
if(NOT _sources OR NOT EXISTS ${WIDGETS_DIR}/QWidget OR NOT EXISTS ${PRINT_DIR}/QPrinter)
    message(FATAL_ERROR "nothing to check in ${CORE_DIR} against ${WIDGETS_DIR} and ${PRINT_DIR}")
endif()
set(_problems)
foreach(_source IN LISTS _sources)
    file(STRINGS ${_source} _includes REGEX "^[ \t]*#[ \t]*include")
    foreach(_line IN LISTS _includes)
        if(_line MATCHES "[<\"]([^>\"]+)[>\"]")
            set(_header ${CMAKE_MATCH_1})
            get_filename_component(_name ${_header} NAME)
            if(_header MATCHES "^(QtWidgets/|QtPrintSupport/|cups/|app/|print/|batch/|ui_)"
               OR EXISTS ${WIDGETS_DIR}/${_name} OR EXISTS ${PRINT_DIR}/${_name})
                list(APPEND _problems "${_source}: ${_header}")
            endif()
        endif()
    endforeach()
endforeach()
set(_allowed Qt5::Core Qt5::Gui tesvalun_warnings)
string(REPLACE "," ";" CORE_LINKS "${CORE_LINKS}")
foreach(_library IN LISTS CORE_LINKS)
    # Private links appear as $<LINK_ONLY:...> in the interface.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _library "${_library}")
    if(NOT _library IN_LIST _allowed)
        list(APPEND _problems "the core links ${_library}")
    endif()
endforeach()
if(NOT "Qt5::Core" IN_LIST CORE_LINKS)
    list(APPEND _problems "no link libraries given (CORE_LINKS=${CORE_LINKS})")
endif()
if(_problems)
    list(JOIN _problems "\n" _text)
    message(FATAL_ERROR "the core reaches beyond Qt Core and Gui:\n${_text}")
endif()
list(LENGTH _sources _count)
message(STATUS "${_count} core files, no window or printing headers; links ${CORE_LINKS}")
