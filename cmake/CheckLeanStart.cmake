# Fails when the program named by PROGRAM needs at load time a library that it
# loads on first use (a plain command never touches them, and each one mapped at
# start costs every command its loading and symbol look-ups), or, with
# STATIC_RUNTIME set, the shared C++ runtime.
# Run by CTest: cmake -DPROGRAM=<file> -DSTATIC_RUNTIME=ON|OFF -P CheckLeanStart.cmake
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
set(on_first_use libsqlite3 libidn2 libunistring libcurl libcares libhpdf libfribidi libzip
    libcrypto libssl)
if(STATIC_RUNTIME)
    list(APPEND on_first_use libstdc\\+\\+ libfmt libre2)
endif()
foreach(entry IN LISTS needed)
    foreach(library IN LISTS on_first_use)
        if(entry MATCHES "\\[${library}\\.")
            message(FATAL_ERROR "${PROGRAM} needs ${library} at start: ${entry}")
        endif()
    endforeach()
endforeach()
list(LENGTH needed count)
message(STATUS "${PROGRAM}: ${count} libraries needed at load time, none loaded on first use")
