#!/usr/bin/env bash
# Builds Domain Quorvel (Release, incremental) and runs it with the given arguments.
# Set-up and build chatter go to build/build.log or standard error, so that the
# output of this script is the program's output.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$root/build/release"
log="$root/build/build.log"
mkdir -p "$root/build"

"$root/scripts/setup.sh"

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$log" 2>&1 \
        || { cat "$log" >&2; exit 1; }
fi
# ninja re-runs CMake by itself when a CMakeLists.txt changed.
ninja -C "$build" domainquorvel >"$log" 2>&1 || { cat "$log" >&2; exit 1; }

exec "$build/domainquorvel" "$@"
