# Sourced by the benchmark scripts: starts bench/whois_server.py on loopback,
# sets `port` to its port, and stops it when the script exits.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
portfile="$(mktemp)"
python3 "$here/whois_server.py" >"$portfile" &
server=$!
trap 'kill $server 2>/dev/null; rm -f "$portfile"' EXIT
for _ in $(seq 50); do [ -s "$portfile" ] && break; sleep 0.1; done
port="$(head -n1 "$portfile")"
