# Every third-party library comes from a Debian package (scripts/packages.txt).
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(IDN2 REQUIRED IMPORTED_TARGET libidn2)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)

# libharu (PDF reports) and libzip (update archives) are loaded on first use like
# libcurl; only their headers are needed at build time.
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
# fribidi shapes Arabic and orders right-to-left text in PDF reports; loaded on first use too.
find_path(FRIBIDI_INCLUDE_DIR fribidi.h PATH_SUFFIXES fribidi REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# c-ares (the NS lookups of --dns-first) is loaded on first use too.
pkg_check_modules(CARES REQUIRED libcares)

# CLI11 is header-only in Debian.
find_path(CLI11_INCLUDE_DIR CLI/CLI.hpp REQUIRED)
add_library(dq_cli11 INTERFACE)
target_include_directories(dq_cli11 SYSTEM INTERFACE ${CLI11_INCLUDE_DIR})

if(DQ_BUILD_GUI)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
endif()

if(DQ_BUILD_TESTS)
    find_package(GTest REQUIRED)
    pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
if(DQ_BUILD_BENCH)
    find_package(benchmark REQUIRED)
    pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
