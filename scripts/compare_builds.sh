#!/usr/bin/env bash
# Before/after timings of two benchmark builds, in interleaved rounds: `--help`
# start-up (hyperfine) and the 1,000,000-line bulk pipeline pinned to one core
# (unpinned, its threads moving between cores make the wall time bimodal).
#   scripts/compare_builds.sh OLD_DIR NEW_DIR [ROUNDS]
# Each folder holds a `domainquorvel` and a `dq_bench_valuation` (from build/bench
# and build/bench/bench); copy both builds to folders of the same depth, since the
# program looks at the folders above itself when it starts.
set -euo pipefail
old="${1:?usage: compare_builds.sh OLD_DIR NEW_DIR [ROUNDS]}"
new="${2:?usage: compare_builds.sh OLD_DIR NEW_DIR [ROUNDS]}"
rounds="${3:-5}"
home="$(mktemp -d)"
json="$(mktemp)"
trap 'rm -rf "$home" "$json"' EXIT
export DOMAIN_QUORVEL_HOME="$home"

echo "== --help start-up: mean ± sd of 100 runs =="
for r in $(seq "$rounds"); do
    for side in old new; do
        dir=$([ "$side" = old ] && echo "$old" || echo "$new")
        hyperfine -N --warmup 10 --runs 100 --export-json "$json" "$dir/domainquorvel --help" >/dev/null 2>&1
        python3 -c "import json,sys; d=json.load(open(sys.argv[1]))['results'][0]; print('round $r $side %.2f ± %.2f ms' % (d['mean']*1000, d['stddev']*1000))" "$json"
    done
done

echo "== bulk pipeline, 1,000,000 lines, on one core: wall seconds =="
for r in $(seq "$rounds"); do
    for side in old new; do
        dir=$([ "$side" = old ] && echo "$old" || echo "$new")
        line=$(DQ_BULK_NAMES=1000000 taskset -c 1 "$dir/dq_bench_valuation" \
            --benchmark_filter='^BM_BulkPipeline' --benchmark_format=csv 2>/dev/null | grep '^"BM_BulkPipeline')
        IFS=',' read -r _ _ real _ <<<"$line"
        echo "round $r $side $(awk "BEGIN{printf \"%.2f\", $real/1000}") s"
    done
done
