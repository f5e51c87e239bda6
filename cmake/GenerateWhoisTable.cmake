# Turns data/tld/whois-servers.tsv into a C++ source with the table compiled in:
#   cmake -DINPUT=whois-servers.tsv -DOUTPUT=whois_server_table.cpp -P GenerateWhoisTable.cmake
# Lines: "tld<TAB>server<TAB>query", '#' comments and blank lines skipped. The TLDs
# must be in strictly ascending order (the program searches the table by halving).
# Anything else stops the build with the line's number.
file(STRINGS "${INPUT}" lines ENCODING UTF-8)
set(entries "")
set(count 0)
set(number 0)
set(previous "")
foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*(#|$)")
        continue()
    endif()
    if(NOT line MATCHES "^([a-z0-9-]+)\t([a-z0-9.-]+)\t([A-Za-z0-9 ,=./:_{}-]+)$")
        message(FATAL_ERROR "${INPUT}:${number}: not 'tld<TAB>server<TAB>query': ${line}")
    endif()
    set(tld "${CMAKE_MATCH_1}")
    set(host "${CMAKE_MATCH_2}")
    set(query "${CMAKE_MATCH_3}")
    string(REPLACE "{name}" "" rest "${query}")
    string(LENGTH "${query}" query_length)
    string(LENGTH "${rest}" rest_length)
    math(EXPR name_count "(${query_length} - ${rest_length}) / 6")
    if(NOT name_count EQUAL 1 OR rest MATCHES "[{}]")
        message(FATAL_ERROR "${INPUT}:${number}: the query must hold {name} once: ${query}")
    endif()
    if(NOT previous STREQUAL "" AND NOT previous STRLESS tld)
        message(FATAL_ERROR "${INPUT}:${number}: '${tld}' is out of order (after '${previous}')")
    endif()
    set(previous "${tld}")
    string(APPEND entries "    {\"${tld}\", \"${host}\", \"${query}\"},\n")
    math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
    message(FATAL_ERROR "${INPUT}: no entries")
endif()
set(content "// Generated from data/tld/whois-servers.tsv at build time; do not edit.
#include \"core/whois/tld_whois_table.hpp\"

namespace domain_quorvel::whois {
namespace {
constexpr TldWhoisEntry ENTRIES[${count}] = {
${entries}};
}  // namespace

std::span<const TldWhoisEntry> tld_whois_table() { return ENTRIES; }

}  // namespace domain_quorvel::whois
")
# Rewritten only when it changes, so that a touched table does not rebuild for nothing.
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${content}" @ONLY)
