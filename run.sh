#!/usr/bin/env bash
# Builds Domain Quorvel (Release, incremental) and runs it with the given arguments.
# Set-up and build chatter go to build/build.log or standard error, so that the
# output of this script is the program's output.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$root/build/release"
log="$root/build/build.log"
"$root/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=Release
# ninja re-runs CMake by itself when a CMakeLists.txt changed.
# The window's program too, where Qt is installed: a bare run and `gui` start it.
targets=(domainquorvel)
if ninja -C "$build" -t targets all 2>/dev/null | grep -q '^domainquorvel-gui:'; then
    targets+=(domainquorvel-gui)
fi
ninja -C "$build" "${targets[@]}" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }

exec "$build/domainquorvel" "$@"
