#!/usr/bin/env bash
# Tries the pages that find names as a new user would, on a virtual desktop with
# a window manager, against loopback fakes (scripts/record_fakes.py: WHOIS, a
# language-model service, the expired-names site): keywords typed into the AI
# suggestions page, three names added on the compare page and compared, a scan
# on the expired scanner, a brand run on the brand monitor (paced by the WHOIS
# rate limit), then Ctrl+Q. A picture of the screen after each step goes to the
# folder given (default /tmp/dq-pages). Uses its own data folder.
#   scripts/try_finding_pages.sh [out-dir] [en|ar]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-/tmp/dq-pages}"
language="${2:-en}"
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

xvfb-run -a -s "-screen 0 1400x900x24" bash -s "$root" "$out" "$language" <<'SESSION'
set -euo pipefail
root="$1"; out="$2"; language="$3"
openbox >/dev/null 2>&1 &
sleep 0.5
"$root/run.sh" &
app=$!
shot() { sleep "${2:-1}"; import -window root "$out/$1-$language.png"; echo "$out/$1-$language.png"; }
window=""
for _ in $(seq 100); do
    window="$(xdotool search --onlyvisible --name "Domain Quorvel" 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "the window did not open" >&2; exit 1; }
xdotool windowactivate --sync "$window" 2>/dev/null || true
# Ctrl+3: AI suggestions; the keywords entry has the keyboard.
xdotool key ctrl+3; sleep 0.5
xdotool type --delay 30 "cloud, pay"; xdotool key Return
shot ai-suggest 3
# Ctrl+7: compare; three names, Enter adds them, a click on Compare (below the chips).
xdotool key ctrl+7; sleep 0.5
xdotool type --delay 30 "nimbus.ai, tidy.ai, cartwheel.com"; xdotool key Return
sleep 0.3
xdotool mousemove --window "$window" 330 222 click 1
shot compare 1
# Ctrl+8: expired scanner; Enter scans.
xdotool key ctrl+8; sleep 0.5; xdotool key Return
shot expired-scanner 3
# Ctrl+9: brand monitor; a brand and Enter.
xdotool key ctrl+9; sleep 0.5
xdotool type --delay 30 "acme"; xdotool key Return
shot brand-monitor 4
xdotool key ctrl+q
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "Ctrl+Q did not close the window" >&2; kill "$app"; exit 1; fi
wait "$app"; echo "window closed with status $?"
SESSION
