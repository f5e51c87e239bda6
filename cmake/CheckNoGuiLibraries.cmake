# Fails when the program named by PROGRAM needs a Qt library at load time: terminal
# commands start in a few milliseconds only while the window's toolkit stays out of
# the terminal program. Run by CTest: cmake -DPROGRAM=<file> -P CheckNoGuiLibraries.cmake
find_program(READELF NAMES readelf REQUIRED)
execute_process(COMMAND ${READELF} -d ${PROGRAM}
    OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" needed "${dynamic}")
if(NOT needed)
    message(FATAL_ERROR "no NEEDED entries read from ${PROGRAM}; the check would prove nothing")
endif()
foreach(entry IN LISTS needed)
    if(entry MATCHES "\\[libQt")
        message(FATAL_ERROR "${PROGRAM} links a Qt library: ${entry}")
    endif()
endforeach()
list(LENGTH needed count)
message(STATUS "${PROGRAM}: ${count} libraries needed at load time, none of them Qt")
