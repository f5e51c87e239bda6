#!/usr/bin/env bash
# `brand --dns`: 1,000 look-alikes of which 30% are delegated (the rest NXDOMAIN),
# resolved through c-ares against the loopback DNS fake (bench/dns_server.py),
# 64 queries in flight, three runs. The budget is 10 s.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${BUILD_DIR:?}"

dnsportfile="$(mktemp)"
python3 "$here/dns_server.py" >"$dnsportfile" &
dns_server=$!
trap 'kill $dns_server 2>/dev/null; rm -f "$dnsportfile"' EXIT
for _ in $(seq 50); do [ -s "$dnsportfile" ] && break; sleep 0.1; done
export DOMAIN_QUORVEL_DNS_SERVER="127.0.0.1:$(head -n1 "$dnsportfile")"

budget=10
for run in 1 2 3; do
    line="$("$build/bench/dq_brand_dns" 1000 30 64)"
    wall="$(sed -n 's/.* wall_s=\([^ ]*\).*/\1/p' <<<"$line")"
    verdict="$(awk -v w="$wall" -v b="$budget" 'BEGIN { print (w <= b) ? "within" : "OVER" }')"
    echo "  run $run: $line ($verdict the ${budget}s budget)"
done
