#!/usr/bin/env bash
# A batch of 5,000 names spread over .com .io .ai .net .org, each TLD with its own
# loopback WHOIS fake (bench/whois_server.py), under the real rate limits, plain
# and with --dns-first (80% delegated, bench/dns_server.py).
#
# "Today" is one rate limit for the whole batch: every name through one server,
# one bucket (10 at once, then one every 6 s). A real run takes hours, so the
# figures come from a model (dq_server_pace_model): real DNS and WHOIS queries, a
# clock that records the limiters' waits instead of sleeping; wall time =
# measured time + recorded waits. The model also records when each server was
# asked and checks that no server saw more than 10 WHOIS lookups in any 60 s.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${BUILD_DIR:?}"
model="$build/bench/dq_server_pace_model"
names=${DQ_PACE_NAMES:-5000}

work="$(mktemp -d)"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT
start_server() {  # script, port file
    python3 "$here/$1" >"$2" &
    pids+=($!)
}
tlds=(com io ai net org)
for t in "${tlds[@]}"; do start_server whois_server.py "$work/$t.port"; done
start_server dns_server.py "$work/dns.port"
for f in "$work"/*.port; do
    for _ in $(seq 50); do [ -s "$f" ] && break; sleep 0.1; done
done
port() { head -n1 "$work/$1.port"; }

export DOMAIN_QUORVEL_DNS_SERVER="127.0.0.1:$(port dns)"
export DOMAIN_QUORVEL_RDAP_URL="http://127.0.0.1:9/domain/{domain}"
unset DOMAIN_QUORVEL_WHOIS_SERVER DOMAIN_QUORVEL_WHOIS_SERVERS
own_servers=""
for t in "${tlds[@]}"; do own_servers+="${own_servers:+,}$t=127.0.0.1:$(port "$t")"; done
# As the real registries are: .com and .net share Verisign's server.
shared_servers="com=127.0.0.1:$(port com),net=127.0.0.1:$(port com),io=127.0.0.1:$(port io)"
shared_servers+=",ai=127.0.0.1:$(port ai),org=127.0.0.1:$(port org)"

field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p"; }
hms() { awk -v s="$1" 'BEGIN { printf "%dh %02dm %04.1fs", s / 3600, (s % 3600) / 60, s % 60 }'; }
run() {  # label, then the environment assignments and model arguments
    local label="$1"
    shift
    local line
    line="$(env "$@")" || true
    printf '  %-34s wall %-13s busiest minute %2s, check %s\n' "$label" "$(hms "$(field wall_s <<<"$line")")" \
        "$(field busiest_minute <<<"$line")" "$(field check <<<"$line")" >&2
    printf '    %s\n' "$line" >&2
    field wall_s <<<"$line"
}

echo "model: $names names over .com .io .ai .net .org (measured time + the rate limiters' recorded waits)"
today=$(run "today: one limit for the batch" DOMAIN_QUORVEL_WHOIS_SERVER="127.0.0.1:$(port com)" "$model" "$names" 80)
plain=$(run "per server, plain" DOMAIN_QUORVEL_WHOIS_SERVERS="$own_servers" "$model" "$names" 80)
dns=$(run "per server, --dns-first (80%)" DOMAIN_QUORVEL_WHOIS_SERVERS="$own_servers" "$model" "$names" 80 --dns-first)
shared_plain=$(run ".com+.net shared, plain" DOMAIN_QUORVEL_WHOIS_SERVERS="$shared_servers" "$model" "$names" 80)
shared_dns=$(run ".com+.net shared, --dns-first" DOMAIN_QUORVEL_WHOIS_SERVERS="$shared_servers" "$model" "$names" 80 --dns-first)

awk -v n="$names" 'BEGIN { printf "  (today by the old formula: (%d - 10) x 6 s = %d s)\n", n, (n - 10) * 6 }'
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r >= t) ? "met" : "NOT met" }'; }
r1=$(ratio "$today" "$plain")
r2=$(ratio "$today" "$dns")
echo "per server, plain:       ${r1}x faster than today (target >= 4x: $(verdict "$r1" 4))"
echo "per server, --dns-first: ${r2}x faster than today's plain (target >= 20x: $(verdict "$r2" 20))"
echo "with .com and .net on one server: plain $(ratio "$today" "$shared_plain")x, --dns-first $(ratio "$today" "$shared_dns")x"
