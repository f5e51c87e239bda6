#!/usr/bin/env bash
# `appraise` of a registry zone file: a generated .com-like zone (bench/make_zone.cpp)
# of 10,000,000 names, plain and gzipped, ranked three ways - the best 1000 rows, every
# row exported as CSV, and the default rows as JSON. For each run: wall time, CPU time,
# lines a second (lines of the zone / wall seconds) and peak resident memory. The same
# runs at 1,000,000 and 3,000,000 names give a line fit of time and memory in the
# number of names, and from it what the whole .com zone (160,000,000 names) would take
# on this machine. Last, whether the goals hold: at least 2 million lines a second, and
# at most 400 MB resident whenever at most 10,000 rows are kept.
#
# Settings (environment):
#   DQ_ZONE_NAMES       names of the main zone (10000000; 200000 with DQ_BENCH_QUICK=1)
#   DQ_ZONE_FIT_NAMES   the smaller zones of the fit (a tenth and three tenths of it)
#   DQ_ZONE_STYLE       com (Verisign's layout, the default) or czds
#   DQ_ZONE_SEED        the generator's seed (29)
#   DQ_ZONE_MAX_RSS_MB  a run whose memory, scaled from the same run on a smaller zone,
#                       would pass this is skipped (4096, or half the memory available)
#   TMPDIR              where the zones go: about 200 bytes a name for the largest one
set -euo pipefail
build="${BUILD_DIR:?BUILD_DIR must name the build directory}"
bin="$build/domainquorvel"
make_zone="$build/bench/dq_make_zone"

if [ "${DQ_BENCH_QUICK:-0}" = 1 ]; then main_names="${DQ_ZONE_NAMES:-200000}"; else main_names="${DQ_ZONE_NAMES:-10000000}"; fi
fit_names="${DQ_ZONE_FIT_NAMES:-$((main_names / 10)) $((main_names * 3 / 10))}"
style="${DQ_ZONE_STYLE:-com}"
seed="${DQ_ZONE_SEED:-29}"
com_names=160000000
goal_lines_per_s=2000000
goal_rss_mb=400

# Sizes in increasing order, each once, the main size among them.
sizes="$(printf '%s\n' $fit_names "$main_names" | awk '$1 > 0' | sort -n | uniq | tr '\n' ' ')"

work="$(mktemp -d "${TMPDIR:-/tmp}/dq_zone_bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
export DOMAIN_QUORVEL_HOME="$work/home"

# 1234567 -> 1,234,567
thousands() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }
field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p"; }

# The disk: the largest zone, its .gz and a CSV export of every row lie there at once.
need_mb=$((main_names * 200 / 1000000 + 50))
free_mb=$(df -Pm "$work" | awk 'NR == 2 { print $4 }')
if [ "$free_mb" -lt "$need_mb" ]; then
    echo "Not enough disk space in $(dirname "$work"): the ${main_names}-name zone needs about" \
        "$need_mb MB, $free_mb MB are free. Set TMPDIR to a roomier folder, or DQ_ZONE_NAMES lower."
    exit 0
fi

# Memory: a run that would need more than this is not started.
avail_mb=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
max_rss_mb="${DQ_ZONE_MAX_RSS_MB:-$(( avail_mb / 2 < 4096 ? avail_mb / 2 : 4096 ))}"

echo "zones in $(dirname "$work") ($free_mb MB free, about $need_mb MB needed); runs over $max_rss_mb MB resident are skipped"
echo "(wall times depend on what else runs: on a shared machine compare cpu_s, the user + system seconds)"

runs=("--top 1000" "--top 0 --export csv" "--json")
results="$work/results"  # names lines input run wall cpu rss_kb status ranked
: >"$results"
notes="$work/notes"
: >"$notes"

# Peak resident memory (MB) of the same run on the largest smaller zone, scaled to `names`.
predicted_mb() {
    awk -v n="$1" -v input="$2" -v run="$3" -F'\t' '
        $3 == input && $4 == run && $7 != "" { x = $1; y = $7 }
        END { if (x) printf "%d", y / 1024 * n / x; else print 0 }' "$results"
}

header_done=0
row() {
    if [ "$header_done" = 0 ]; then
        printf '%-12s %-12s %-6s %-22s %8s %8s %9s %8s %11s %s\n' names lines input run \
            wall_s cpu_s Mlines/s peak_MB ranked status
        header_done=1
    fi
    printf '%-12s %-12s %-6s %-22s %8s %8s %9s %8s %11s %s\n' "$@"
}

for names in $sizes; do
    zone="$work/com.zone"
    start=$(date +%s.%N)
    if ! "$make_zone" --names "$names" --style "$style" --seed "$seed" 2>"$work/made" |
        tee "$zone" | gzip -1 >"$zone.gz"; then
        cat "$work/made" >&2
        exit 1
    fi
    made_s=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
    made="$(cat "$work/made")"
    lines=$(field lines <<<"$made")
    registrable=$(field registrable <<<"$made")
    echo "zone of $(thousands "$names") names ($style style, seed $seed): $(thousands "$lines") lines," \
        "$(($(stat -c %s "$zone") / 1000000)) MB, .gz $(($(stat -c %s "$zone.gz") / 1000000)) MB, made in ${made_s}s"

    for input in plain gz; do
        file="$zone"
        [ "$input" = gz ] && file="$zone.gz"
        for run in "${runs[@]}"; do
            predicted=$(predicted_mb "$names" "$input" "$run")
            if [ "$predicted" -gt "$max_rss_mb" ]; then
                row "$(thousands "$names")" "$(thousands "$lines")" "$input" "$run" - - - - - \
                    "skipped: would need about $predicted MB"
                continue
            fi
            read -r -a args <<<"$run"
            [ "${args[*]}" = "--top 0 --export csv" ] && args+=(-o "$work/export.csv")
            status=0
            out="$work/out"
            # Every row of a --top 0 table would only fill the disk: its count comes from the export.
            [ "$run" = "--top 0 --export csv" ] && out=/dev/null
            /usr/bin/time -f '%e %U %S %M' -o "$work/time" \
                "$bin" appraise "$file" "${args[@]}" >"$out" 2>"$work/err" || status=$?
            read -r wall user sys rss_kb < <(tail -n 1 "$work/time")
            ranked=0
            case "$run" in
                "--json") ranked=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1])).get("total", 0))' \
                    "$work/out" 2>/dev/null || echo 0) ;;
                "--top 0 --export csv") [ -f "$work/export.csv" ] && ranked=$(($(wc -l <"$work/export.csv") - 1)) ;;
                *) ranked=$(sed -n 's/.*Appraised \([0-9,]*\) domain.*/\1/p' "$work/out" | tr -d , | tail -n 1) ;;
            esac
            ranked=${ranked:-0}
            rm -f "$work/export.csv"
            printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$names" "$lines" "$input" "$run" "$wall" \
                "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" "$rss_kb" "$status" "$ranked" >>"$results"
            verdict="ok"
            if [ "$status" != 0 ]; then
                verdict="exit $status"
                said="$({ [ "$out" = /dev/null ] || cat "$out"; cat "$work/err"; } | grep -v '^\s*$' | tail -n 1 | cut -c1-160 || true)"
                [ -n "$said" ] || said="(its output went to /dev/null)"
                printf '%s names, %s, %s: exit %s: %s\n' "$(thousands "$names")" "$input" "$run" "$status" "$said" >>"$notes"
            elif [ "$ranked" != "$registrable" ]; then
                verdict="ranked $(thousands "$ranked") of $(thousands "$registrable") names"
            fi
            row "$(thousands "$names")" "$(thousands "$lines")" "$input" "$run" "$wall" \
                "$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')" \
                "$(awk -v l="$lines" -v w="$wall" 'BEGIN { if (w > 0) printf "%.2f", l / w / 1e6; else print "-" }')" \
                "$((rss_kb / 1024))" "$(thousands "$ranked")" "$verdict"
        done
    done
    lines_per_name=$(awk -v l="$lines" -v n="$names" 'BEGIN { printf "%.3f", l / n }')
    rm -f "$zone" "$zone.gz"
done
echo "(ranked: the names the run reports appraised - the table's count, the JSON document's total," \
    "the export's rows; the zone holds $(thousands "$registrable") registrable names)"
if [ -s "$notes" ]; then
    echo "failed runs:"
    sed 's/^/  /' "$notes"
fi

# ---- the line fit and the .com projection ---------------------------------------------
echo
awk -F'\t' -v target="$com_names" -v lpn="$lines_per_name" -v main="$main_names" \
    -v goal_lps="$goal_lines_per_s" -v goal_rss="$goal_rss_mb" '
function group(input, run) { return run (input == "gz" ? ", .gz" : "") }
function commas(n,   s) { s = sprintf("%.0f", n); while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]([,]|$)/, ",&", s); return s }
{
    g = group($3, $4)
    if (!(g in seen)) { seen[g] = 1; order[++groups] = g; bounded[g] = ($4 != "--top 0 --export csv"); all_ok[g] = 1 }
    ok = ($8 == 0)
    if (!ok) all_ok[g] = 0
    k[g]++; sx[g] += $1; sy[g] += $5; sr[g] += $7 / 1024
    sxx[g] += $1 * $1; sxy[g] += $1 * $5; sxr[g] += $1 * $7 / 1024
    if ($1 == main) { lps[g] = ($5 > 0 ? $2 / $5 : 0); main_ok[g] = ok }
    if (bounded[g] && $7 / 1024 > worst_rss) { worst_rss = $7 / 1024; worst_rss_at = g " at " commas($1) " names" }
    sizes[$1] = 1
}
END {
    n_sizes = 0
    for (s in sizes) n_sizes++
    if (n_sizes < 2) print "Line fit: needs two sizes or more (DQ_ZONE_FIT_NAMES)."
    else printf "Line fit over %d sizes (least squares; wall = a + b x names, peak RSS = c + d x names):\n", n_sizes
    for (i = 1; i <= groups && n_sizes >= 2; i++) {
        g = order[i]
        d = k[g] * sxx[g] - sx[g] * sx[g]
        if (k[g] < 2 || d == 0) { printf "  %-30s too few runs\n", g; continue }
        b = (k[g] * sxy[g] - sx[g] * sy[g]) / d; a = (sy[g] - b * sx[g]) / k[g]
        dr = (k[g] * sxr[g] - sx[g] * sr[g]) / d; cr = (sr[g] - dr * sx[g]) / k[g]
        wall[g] = a + b * target; rss[g] = cr + dr * target
        printf "  %-30s wall %7.2f s + %6.2f s per million names; RSS %6.0f MB + %6.1f MB per million names\n", \
            g, a, b * 1e6, cr, dr * 1e6
    }
    print ""
    if (n_sizes >= 2) printf "The .com zone at %.2f lines a name, as generated: about %s lines.\n", lpn, commas(target * lpn)
    for (i = 1; i <= groups; i++) {
        g = order[i]
        if (!(g in wall)) continue
        printf "Projected .com zone (%s names): %.0f s, %s MB resident (%s)%s\n", commas(target), wall[g], commas(rss[g]), g, \
            all_ok[g] ? "" : "  [runs failed: not a real figure]"
        if (bounded[g] && rss[g] > worst_projected) { worst_projected = rss[g]; worst_projected_at = g }
    }
    print ""
    slow = ""; failed = ""
    for (i = 1; i <= groups; i++) {
        g = order[i]
        if (!(g in lps)) { failed = failed (failed == "" ? "" : "; ") g " (skipped)"; continue }
        if (!main_ok[g]) failed = failed (failed == "" ? "" : "; ") g
        else if (lps[g] < goal_lps) slow = slow sprintf("%s%s: %.2f million", slow == "" ? "" : "; ", g, lps[g] / 1e6)
    }
    printf "Goal >= 2 million lines/s (%s names): %s\n", commas(main), \
        failed != "" ? "NOT MET (failed: " failed ")" : slow != "" ? "NOT MET (" slow " lines/s)" : "met by every run"
    bad = ""
    for (i = 1; i <= groups; i++) if (bounded[order[i]] && !all_ok[order[i]]) bad = bad (bad == "" ? "" : "; ") order[i]
    projected = worst_projected_at == "" ? "" : sprintf("; largest projected for .com %s MB, %s", commas(worst_projected), worst_projected_at)
    printf "Goal <= 400 MB resident for --top <= 10,000: %s (largest measured %.0f MB, %s%s)\n", \
        bad != "" ? "NOT MET (failed: " bad ")" : (worst_rss <= goal_rss && worst_projected <= goal_rss) ? "met" : "NOT MET", \
        worst_rss, worst_rss_at, projected
}' "$results"
