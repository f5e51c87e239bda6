#!/usr/bin/env bash
# `domainquorvel check` against a local WHOIS server, next to Debian's whois client
# asking the same server: the program's overhead over a bare WHOIS query.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${BUILD_DIR:?}"
portfile="$(mktemp)"
python3 "$here/whois_server.py" >"$portfile" &
server=$!
trap 'kill $server 2>/dev/null; rm -f "$portfile"' EXIT
for _ in $(seq 50); do [ -s "$portfile" ] && break; sleep 0.1; done
port="$(head -n1 "$portfile")"

export DOMAIN_QUORVEL_WHOIS_SERVER="127.0.0.1:$port"
export DOMAIN_QUORVEL_RDAP_URL="http://127.0.0.1:9/domain/{domain}"
hyperfine -N --warmup 5 --runs 100 --style basic \
    -n "domainquorvel check" "$build/domainquorvel check example.com" \
    -n "debian whois" "whois -h 127.0.0.1 -p $port example.com"
