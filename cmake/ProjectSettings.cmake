# One INTERFACE target carries the settings every target of the project shares:
# language standard, warnings and (optionally) sanitizers.
add_library(dq_settings INTERFACE)
add_library(dq::settings ALIAS dq_settings)

target_compile_features(dq_settings INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(dq_settings INTERFACE -Wall -Wextra -Wpedantic)

if(DQ_SANITIZE)
    target_compile_options(dq_settings INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(dq_settings INTERFACE -fsanitize=address,undefined)
endif()
