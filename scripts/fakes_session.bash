# Sourced by the try-out scripts: installs what a virtual desktop needs, creates
# `out`, starts the loopback fakes of scripts/record_fakes.py (stopped when the
# script exits) and points the program at them in a data folder of its own.
# `root`, `out` and `language` must be set.
"$root/scripts/setup.sh" "$root/scripts/packages.txt" "$root/scripts/screenshot-packages.txt"
mkdir -p "$out"
work="$(mktemp -d)"
python3 "$root/scripts/record_fakes.py" "$work/ports" &
fakes=$!
trap 'kill $fakes 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/ports" ] && break; sleep 0.1; done
read -r whois_port http_port <"$work/ports"
export DOMAIN_QUORVEL_HOME="$work/home" DOMAIN_QUORVEL_LANGUAGE="$language"
export DOMAIN_QUORVEL_WHOIS_SERVER="127.0.0.1:$whois_port"
export DOMAIN_QUORVEL_RDAP_URL="http://127.0.0.1:$http_port/domain/{domain}"
export DOMAIN_QUORVEL_EXPIRED_URL="http://127.0.0.1:$http_port"
export DOMAIN_QUORVEL_UPDATE_URL="http://127.0.0.1:$http_port/manifest.json"
export ANTHROPIC_BASE_URL="http://127.0.0.1:$http_port" ANTHROPIC_API_KEY="sk-ant-local-fake" AI_PROVIDER=claude
