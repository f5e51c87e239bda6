# One INTERFACE target carries the settings every target of the project shares:
# language standard, warnings and (optionally) sanitizers.
add_library(dq_settings INTERFACE)
add_library(dq::settings ALIAS dq_settings)

target_compile_features(dq_settings INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(dq_settings INTERFACE -Wall -Wextra -Wpedantic)

if(DQ_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "DQ_BUILD_FUZZ needs clang (libFuzzer): configure with CMAKE_CXX_COMPILER=clang++")
    endif()
    # Everything is instrumented for coverage; only the fuzz programs link libFuzzer's main.
    target_compile_options(dq_settings INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined -gline-tables-only)
    target_link_options(dq_settings INTERFACE -fsanitize=address,undefined)
elseif(DQ_SANITIZE)
    target_compile_options(dq_settings INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(dq_settings INTERFACE -fsanitize=address,undefined)
endif()
