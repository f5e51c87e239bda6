#!/usr/bin/env bash
# `domainquorvel check` against a local WHOIS server, next to Debian's whois client
# asking the same server: the program's overhead over a bare WHOIS query.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${BUILD_DIR:?}"
source "$here/whois_server.bash"
json="$(mktemp)"
trap 'kill $server 2>/dev/null; rm -f "$portfile" "$json"' EXIT

export DOMAIN_QUORVEL_WHOIS_SERVER="127.0.0.1:$port"
export DOMAIN_QUORVEL_RDAP_URL="http://127.0.0.1:9/domain/{domain}"
hyperfine -N --warmup 5 --runs 100 --style basic --export-json "$json" \
    -n "domainquorvel check" "$build/domainquorvel check example.com" \
    -n "debian whois" "whois -h 127.0.0.1 -p $port example.com"
python3 - "$json" <<'PY'
import json, sys
means = [r["mean"] * 1000 for r in json.load(open(sys.argv[1]))["results"]]
print(f"check/whois ratio: {means[0] / means[1]:.2f}x "
      f"(domainquorvel {means[0]:.2f} ms, whois {means[1]:.2f} ms)")
PY
