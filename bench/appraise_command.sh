#!/usr/bin/env bash
# The `appraise` command as a user runs it, on generated lists of growing length:
# wall time and peak memory of the whole process for the default table (top 50),
# a CSV export of every row, and the ranked rows as JSON.
set -euo pipefail
bin="${BUILD_DIR:?BUILD_DIR must name the build directory}/domainquorvel"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export DOMAIN_QUORVEL_HOME="$work/home"

printf '%-9s %-22s %-8s %s\n' lines run wall_s peak_rss_MB
for lines in 250000 500000 1000000; do
    seq "$lines" | sed 's/$/x.com/' >"$work/names.txt"
    for run in "table" "export csv" "json top 0"; do
        case "$run" in
            table) args=() ;;
            "export csv") args=(--export csv --top 10) ;;
            "json top 0") args=(--json --top 0) ;;
        esac
        /usr/bin/time -f '%e %M' -o "$work/time" "$bin" appraise "$work/names.txt" "${args[@]}" >/dev/null
        read -r wall rss <"$work/time"
        printf '%-9s %-22s %-8s %.0f\n' "$lines" "$run" "$wall" "$(awk "BEGIN{print $rss/1024}")"
    done
done
