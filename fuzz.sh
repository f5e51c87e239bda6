#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, ASan, UBSan) in build/fuzz and runs each
# in turn for the given time. A developer's tool: ./test.sh does not run it.
#
#   ./fuzz.sh [SECONDS] [TARGET...]   run every target (or the named ones), default 60 s each
#   ./fuzz.sh --build                 only build
#   ./fuzz.sh --list                  name the targets
#
# Each target starts from its seeds in fuzz/corpus/<target>/ (the WHOIS reply reader also
# from tests/data/whois-replies/) and keeps what it finds in build/fuzz/corpus/<target>/.
# Crashes, leaks and slow inputs land in build/fuzz/findings/<target>/; a finding is
# replayed with `build/fuzz/fuzz_<target> FILE`. Logs: build/fuzz/logs/<target>.log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$root/build/fuzz"
mkdir -p "$root/build"

targets_in_tree() {
    for f in "$root"/fuzz/fuzz_*.cpp; do
        basename "$f" .cpp | sed 's/^fuzz_//'
    done
}

case "${1:-}" in
    --list) targets_in_tree; exit 0 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac

"$root/scripts/setup.sh" "$root/scripts/packages.txt" "$root/fuzz/packages.txt"

if [ ! -f "$build/build.ninja" ]; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++-14 -DDQ_BUILD_FUZZ=ON "${launcher[@]}" >/dev/null
fi
ninja -C "$build" -j"${FUZZ_BUILD_JOBS:-2}" $(targets_in_tree | sed 's/^/fuzz_/') >/dev/null
[ "${1:-}" = "--build" ] && exit 0

seconds=60
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    seconds="$1"
    shift
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && mapfile -t targets < <(targets_in_tree)

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
for t in "${targets[@]}"; do
    program="$build/fuzz/fuzz_$t"
    [ -x "$program" ] || { echo "no fuzz target '$t' (see ./fuzz.sh --list)" >&2; exit 2; }
    corpus="$build/corpus/$t"
    findings="$build/findings/$t"
    log="$build/logs/$t.log"
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    seeds=("$root/fuzz/corpus/$t")
    [ "$t" = whois_reply ] && seeds+=("$root/tests/data/whois-replies")
    echo "== $t: ${seconds} s (log: ${log#"$root"/})"
    set +e
    "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" >"$log" 2>&1
    rc=$?
    set -e
    execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)"
    cov="$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n1)"
    found="$(find "$findings" -type f | wc -l)"
    echo "   executions: ${execs:-?}, ${cov:-no coverage line}, corpus: $(find "$corpus" -type f | wc -l) inputs, findings: $found, exit $rc"
    if [ "$rc" -ne 0 ]; then
        status=1
        grep -m3 -E '^==[0-9]+==ERROR|runtime error|broken rule|ALARM|Timeout|deadly signal' "$log" | sed 's/^/   /' || true
    fi
done
exit "$status"
