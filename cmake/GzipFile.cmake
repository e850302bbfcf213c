# Compresses INPUT into OUTPUT the way Debian wants shipped documentation:
# best compression, no name and no time stamp in the header, so the result
# depends on the contents alone.
# Run as: cmake -DINPUT=... -DOUTPUT=... -P GzipFile.cmake

cmake_minimum_required(VERSION 3.16)

find_program(GZIP_EXECUTABLE gzip REQUIRED)
execute_process(COMMAND ${GZIP_EXECUTABLE} -9 -n -c
    INPUT_FILE ${INPUT}
    OUTPUT_FILE ${OUTPUT}.part
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE ${OUTPUT}.part)
    message(FATAL_ERROR "${INPUT}: gzip failed: ${result}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
