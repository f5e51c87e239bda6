#!/usr/bin/env bash
# Dumps the window's screen-reader tree, page by page, as a screen reader sees
# it: a virtual desktop with a session bus and the accessibility bus, the
# window with Qt's AT-SPI bridge on, Ctrl+1..9 and Ctrl+0 to open each page,
# and scripts/atspi_dump.py after each (role, name, description, actions of
# every showing node). One file per page goes to the folder given.
#   scripts/atspi_dump.sh [out-dir] [en|ar]
# DQ_GUI names the window's program (default: ./run.sh, which builds it);
# DQ_SEED=1 first puts a few names in the watchlist (through DQ_CLI, default
# ./run.sh) so that its table and the charts have rows; DQ_DISPLAY picks the
# virtual display's number (default: the first free one).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-/tmp/dq-atspi}"
language="${2:-en}"
"$root/scripts/setup.sh" "$root/scripts/packages.txt" "$root/scripts/screenshot-packages.txt"
mkdir -p "$out"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

export DOMAIN_QUORVEL_HOME="$home" DOMAIN_QUORVEL_LANGUAGE="$language"
# No lookup leaves the machine: WHOIS and RDAP point at a closed local port.
export DOMAIN_QUORVEL_WHOIS_SERVER="127.0.0.1:9" DOMAIN_QUORVEL_RDAP_URL="http://127.0.0.1:9/domain/{domain}"
export DOMAIN_QUORVEL_RDAP_REGISTRY_URL=""
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

if [ "${DQ_SEED:-0}" = 1 ]; then
    cli="${DQ_CLI:-$root/run.sh}"
    "$cli" watchlist add example.com --status owned --priority 2 >/dev/null
    "$cli" watchlist add cloud.ai --status watching --priority 1 >/dev/null
    "$cli" watchlist add brandable.io --status owned --priority 4 >/dev/null
fi

display_choice=(-a)
[ -n "${DQ_DISPLAY:-}" ] && display_choice=(-n "$DQ_DISPLAY")
xvfb-run "${display_choice[@]}" -s "-screen 0 1280x800x24" dbus-launch --exit-with-session bash -s "$root" "$out" "$language" <<'SESSION'
set -euo pipefail
root="$1"; out="$2"; language="$3"
openbox >/dev/null 2>&1 &
if [ -n "${DQ_GUI:-}" ]; then "$DQ_GUI" & else "$root/run.sh" & fi
app=$!
window=""
for _ in $(seq 150); do
    window="$(xdotool search --onlyvisible --classname domainquorvel-gui 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "the window did not open" >&2; exit 1; }
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 2
pages=(dashboard checker ai_suggest intelligence watchlist analytics compare expired_scanner brand_monitor settings)
keys=(1 2 3 4 5 6 7 8 9 0)
for i in "${!pages[@]}"; do
    xdotool key "ctrl+${keys[$i]}"
    sleep 1.5
    file="$out/atspi-$language-$(printf '%02d' $((i + 1)))-${pages[$i]}.txt"
    /usr/bin/python3 "$root/scripts/atspi_dump.py" > "$file"
    echo "$file ($(wc -l < "$file") nodes)"
done
xdotool key ctrl+q
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill "$app" 2>/dev/null || true
SESSION
