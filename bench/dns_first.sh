#!/usr/bin/env bash
# `batch --dns-first`: 5,000 names of which 80% are delegated, against a loopback
# DNS fake (bench/dns_server.py) and the loopback WHOIS fake, under the real rate
# limits (10 WHOIS lookups a minute after the first 10), with and without the option.
#
# A real run without the option takes about eight hours, so the 5,000-name figures
# come from a model: dq_dns_first_model sends the real DNS and WHOIS queries but its
# clock records the rate limiter's waits instead of sleeping; wall time = measured
# time + recorded waits. Then small runs of the real program in real time check the
# model (DQ_BENCH_QUICK=1 skips them; they take about two minutes).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${BUILD_DIR:?}"
source "$here/whois_server.bash"
whois_server=$server

dnsportfile="$(mktemp)"
python3 "$here/dns_server.py" >"$dnsportfile" &
dns_server=$!
work="$(mktemp -d)"
trap 'kill $whois_server $dns_server 2>/dev/null; rm -rf "$portfile" "$dnsportfile" "$work"' EXIT
for _ in $(seq 50); do [ -s "$dnsportfile" ] && break; sleep 0.1; done

export DOMAIN_QUORVEL_WHOIS_SERVER="127.0.0.1:$port"
export DOMAIN_QUORVEL_DNS_SERVER="127.0.0.1:$(head -n1 "$dnsportfile")"
export DOMAIN_QUORVEL_RDAP_URL="http://127.0.0.1:9/domain/{domain}"
model="$build/bench/dq_dns_first_model"

field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p"; }
hms() { awk -v s="$1" 'BEGIN { printf "%dh %02dm %04.1fs", s / 3600, (s % 3600) / 60, s % 60 }'; }

echo "model: 5000 names, 80% delegated (measured time + the rate limiter's recorded waits)"
for option in "" --dns-first; do
    line="$("$model" 5000 80 $option)"
    wall="$(field wall_s <<<"$line")"
    printf '  %-12s wall %s (%ss): %s\n' "${option:-without}" "$(hms "$wall")" "$wall" "$line"
done

[ "${DQ_BENCH_QUICK:-0}" = 1 ] && exit 0

echo "check of the model: the real program in real time against the same servers"
# The names file of the model: delegated names spread evenly.
names_file() {
    awk -v n="$1" -v p="$2" 'BEGIN { d = 0; for (i = 0; i < n; i++) {
        if ((d + 1) * 100 <= (i + 1) * p) { d++; print "taken" i ".com" } else print "free" i ".com" } }' >"$3"
}
for run in "25 80 without" "100 80 --dns-first"; do
    read -r n p option <<<"$run"
    flag="${option/without/}"
    names_file "$n" "$p" "$work/names.txt"
    predicted="$(field wall_s <<<"$("$model" "$n" "$p" $flag)")"
    start=$(date +%s.%N)
    "$build/domainquorvel" batch "$work/names.txt" $flag >"$work/out.txt" 2>&1
    end=$(date +%s.%N)
    real="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')"
    printf '  %-12s %3d names: real %8.3fs, model %8.3fs (%+.1f%%)\n' "$option" "$n" "$real" "$predicted" \
        "$(awk -v r="$real" -v m="$predicted" 'BEGIN { print (m - r) / r * 100 }')"
done
