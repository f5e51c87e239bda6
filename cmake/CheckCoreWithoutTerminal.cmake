# Fails when the core static library named by LIBRARY defines or uses a symbol of
# the terminal: the console library (domain_quorvel::console::) or the terminal
# front-end (domain_quorvel::cli::). Services return records; only front-ends print.
# Run by CTest: cmake -DLIBRARY=<file> -P CheckCoreWithoutTerminal.cmake
find_program(NM NAMES nm REQUIRED)
execute_process(COMMAND ${NM} -C ${LIBRARY}
    OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm could not read ${LIBRARY}: ${errors}")
endif()
if(NOT symbols MATCHES "domain_quorvel::")
    message(FATAL_ERROR "no domain_quorvel symbols read from ${LIBRARY}; the check would prove nothing")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(found "")
foreach(line IN LISTS lines)
    if(line MATCHES "domain_quorvel::(console|cli)::")
        list(APPEND found "${line}")
    endif()
endforeach()
if(found)
    list(LENGTH found count)
    list(SUBLIST found 0 20 shown)
    string(REPLACE ";" "\n  " shown "${shown}")
    message(FATAL_ERROR "${LIBRARY} references the terminal in ${count} symbols:\n  ${shown}")
endif()
message(STATUS "${LIBRARY}: no symbol of domain_quorvel::console or domain_quorvel::cli")
