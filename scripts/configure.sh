#!/usr/bin/env bash
# Installs what is missing (scripts/setup.sh) and configures a build folder once:
#   scripts/configure.sh BUILD_DIR [CMAKE_ARGS...]
# CMake's chatter goes to BUILD_DIR's parent build.log and is shown only on failure.
# Later builds need no new configure: ninja re-runs CMake when a CMakeLists.txt changes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?usage: configure.sh BUILD_DIR [CMAKE_ARGS...]}"
shift
mkdir -p "$root/build"
"$root/scripts/setup.sh"
if [ ! -f "$build/build.ninja" ]; then
    log="$root/build/build.log"
    cmake -S "$root" -B "$build" -G Ninja "$@" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
fi
