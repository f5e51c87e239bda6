#!/usr/bin/env bash
# Builds in Release and runs the benchmarks.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$root/build/bench"
"$root/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DDQ_BUILD_BENCH=ON
ninja -C "$build" >/dev/null

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export DOMAIN_QUORVEL_HOME="$home"

echo "== start-up: domainquorvel --help =="
hyperfine -N --warmup 10 --runs 200 --style basic "$build/domainquorvel --help"

for b in "$build"/bench/dq_bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b") =="
    "$b" --benchmark_min_time=0.2
done

for s in "$root"/bench/*.sh; do
    [ -f "$s" ] || continue
    echo "== $(basename "$s" .sh) =="
    BUILD_DIR="$build" bash "$s"
done
