# Instrumented builds for robustness checks; both are off in ordinary builds.
#
# TESVALUN_SANITIZE: the core library, the program, the tests and the benchmark
#   are built with AddressSanitizer (which brings LeakSanitizer on Linux) and
#   UndefinedBehaviorSanitizer; any report aborts the process.
# TESVALUN_FUZZ: the same sanitizers plus libFuzzer's coverage instrumentation
#   for the core library, and the fuzz targets in fuzz/. Needs clang.
#
# Included before any target is defined, so that every target of the project
# picks the flags up.

option(TESVALUN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TESVALUN_FUZZ "Build the libFuzzer targets (clang only)" OFF)

set(_tesvalun_sanitizers address,undefined,float-cast-overflow)

if(TESVALUN_SANITIZE OR TESVALUN_FUZZ)
    add_compile_options(
        -fsanitize=${_tesvalun_sanitizers}
        -fno-sanitize-recover=all
        -fno-omit-frame-pointer
        -g)
    add_link_options(-fsanitize=${_tesvalun_sanitizers})
endif()

if(TESVALUN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TESVALUN_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
    endif()
    # The library is instrumented for coverage; only the fuzz targets link
    # libFuzzer's own main.
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()
