# The program's generated pictures and help, its icon resource, the working
# folder the run command starts it in, and the install rules.
#
#   <build>/assets/  cenefa.png, tesvalun.png, tesvalun.ico, rosa.png,
#                    estrella.png, icons/NxN/tesvalun.png and help.pdf, made by
#                    tools/tesvalun_assets
#   <build>/run/     a ready working folder: the generated files and the data
#                    shipped in data/ (language files, default design, projects,
#                    phrase books)

set(TESVALUN_RUN_DIR ${CMAKE_BINARY_DIR}/run)
set(_data ${CMAKE_CURRENT_SOURCE_DIR}/data)

add_executable(tesvalun_assets tools/tesvalun_assets.cpp)
target_link_libraries(tesvalun_assets PRIVATE Qt5::Gui)
# A build-time tool: instrumented builds must not make it fail on reports from
# the libraries it uses.
set_property(TARGET tesvalun_assets PROPERTY COMPILE_OPTIONS "")
set_property(TARGET tesvalun_assets PROPERTY LINK_OPTIONS "")

set(_run_generator ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
    $<TARGET_FILE:tesvalun_assets>)

set(_art cenefa.png tesvalun.png tesvalun.ico rosa.png estrella.png)
foreach(_size 48 64 128 256 512)
    list(APPEND _art icons/${_size}x${_size}/tesvalun.png)
endforeach()
list(TRANSFORM _art PREPEND ${TESVALUN_ASSETS_DIR}/ OUTPUT_VARIABLE _art_files)
add_custom_command(OUTPUT ${_art_files}
    COMMAND ${_run_generator} art ${TESVALUN_ASSETS_DIR}
    DEPENDS tesvalun_assets
    COMMENT "Drawing the border strip, the icon and the sample pictures"
    VERBATIM)
add_custom_command(OUTPUT ${TESVALUN_ASSETS_DIR}/help.pdf
    COMMAND ${_run_generator} help ${_data}/help/help.html ${TESVALUN_ASSETS_DIR}/help.pdf
    DEPENDS tesvalun_assets ${_data}/help/help.html
    COMMENT "Rendering help.pdf"
    VERBATIM)
add_custom_target(tesvalun_art ALL DEPENDS ${_art_files} ${TESVALUN_ASSETS_DIR}/help.pdf)

if(WIN32)
    # Windows takes the executable's icon from the resource IDI_ICON1.
    target_sources(tesvalun PRIVATE app/tesvalun.rc)
    target_include_directories(tesvalun PRIVATE ${TESVALUN_ASSETS_DIR})
    set_source_files_properties(app/tesvalun.rc PROPERTIES
        OBJECT_DEPENDS ${TESVALUN_ASSETS_DIR}/tesvalun.ico)
endif()

# Files shipped as they are; whatever data/ holds of these kinds is taken.
file(GLOB _shipped_top CONFIGURE_DEPENDS ${_data}/*.lng ${_data}/*.cnf ${_data}/*.csv ${_data}/frases.*.txt)
file(GLOB _shipped_projects CONFIGURE_DEPENDS ${_data}/proyectos/*)
file(GLOB _shipped_pictures CONFIGURE_DEPENDS ${_data}/imagenes/*)

set(_run_files)
function(_tesvalun_run_copy source destination)
    add_custom_command(OUTPUT ${TESVALUN_RUN_DIR}/${destination}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${TESVALUN_RUN_DIR}/${destination}
        DEPENDS ${source}
        VERBATIM)
    set(_run_files ${_run_files} ${TESVALUN_RUN_DIR}/${destination} PARENT_SCOPE)
endfunction()

_tesvalun_run_copy(${TESVALUN_ASSETS_DIR}/cenefa.png cenefa.png)
_tesvalun_run_copy(${TESVALUN_ASSETS_DIR}/help.pdf help.pdf)
_tesvalun_run_copy(${TESVALUN_ASSETS_DIR}/rosa.png imagenes/rosa.png)
_tesvalun_run_copy(${TESVALUN_ASSETS_DIR}/estrella.png imagenes/estrella.png)
foreach(_file IN LISTS _shipped_top)
    get_filename_component(_name ${_file} NAME)
    _tesvalun_run_copy(${_file} ${_name})
endforeach()
foreach(_file IN LISTS _shipped_projects)
    get_filename_component(_name ${_file} NAME)
    _tesvalun_run_copy(${_file} proyectos/${_name})
endforeach()
foreach(_file IN LISTS _shipped_pictures)
    get_filename_component(_name ${_file} NAME)
    _tesvalun_run_copy(${_file} imagenes/${_name})
endforeach()
# The folders exist even when nothing is shipped into them.
add_custom_command(OUTPUT ${TESVALUN_RUN_DIR}/.folders
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TESVALUN_RUN_DIR}/imagenes ${TESVALUN_RUN_DIR}/proyectos
    COMMAND ${CMAKE_COMMAND} -E touch ${TESVALUN_RUN_DIR}/.folders
    VERBATIM)
add_custom_target(tesvalun_run_folder ALL DEPENDS ${_run_files} ${TESVALUN_RUN_DIR}/.folders)
add_dependencies(tesvalun_run_folder tesvalun_art)

# Installation: the program and its shipped files (each user's working folder
# is seeded from them by the launcher); packaging/Packaging.cmake adds the
# desktop entry, the icons, the metadata and the manual pages.
include(GNUInstallDirs)
# The launcher finds the data relative to itself, whatever the prefix.
file(RELATIVE_PATH TESVALUN_BIN_TO_DATA ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/tesvalun)
file(RELATIVE_PATH TESVALUN_BIN_TO_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}
    ${CMAKE_INSTALL_FULL_LIBEXECDIR}/tesvalun/tesvalun)
configure_file(${_data}/tesvalun-start.in ${CMAKE_BINARY_DIR}/tesvalun-start @ONLY)

# The window program reads its current folder, so what is typed or started
# from the menu is the launcher, under the program's own name; the launcher's
# older name stays as a link.
install(TARGETS tesvalun RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tesvalun)
install(PROGRAMS ${CMAKE_BINARY_DIR}/tesvalun-start DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME tesvalun)
file(CREATE_LINK tesvalun ${CMAKE_BINARY_DIR}/tesvalun-start-link SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/tesvalun-start-link DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME tesvalun-start)
install(FILES ${TESVALUN_ASSETS_DIR}/cenefa.png ${TESVALUN_ASSETS_DIR}/help.pdf ${_shipped_top}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/tesvalun)
install(FILES ${TESVALUN_ASSETS_DIR}/rosa.png ${TESVALUN_ASSETS_DIR}/estrella.png ${_shipped_pictures}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/tesvalun/imagenes)
install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DATADIR}/tesvalun/proyectos)
if(_shipped_projects)
    install(FILES ${_shipped_projects} DESTINATION ${CMAKE_INSTALL_DATADIR}/tesvalun/proyectos)
endif()
