#!/usr/bin/env bash
# Tries the window as a new user would, on a virtual desktop with a window
# manager: `./run.sh` with no arguments, a name typed into the dashboard and
# checked with Enter, the sidebar clicked through with the mouse, Ctrl+2 and
# Ctrl+Q; a picture of the screen after each step goes to the folder given
# (default /tmp/dq-try). Uses its own data folder.
#   scripts/try_window.sh [out-dir] [en|ar]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-/tmp/dq-try}"
language="${2:-en}"
"$root/scripts/setup.sh" "$root/scripts/packages.txt" "$root/scripts/screenshot-packages.txt"
mkdir -p "$out"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

DOMAIN_QUORVEL_HOME="$home" DOMAIN_QUORVEL_LANGUAGE="$language" \
    xvfb-run -a -s "-screen 0 1400x900x24" bash -s "$root" "$out" <<'SESSION'
set -euo pipefail
root="$1"; out="$2"
openbox >/dev/null 2>&1 &
sleep 0.5
"$root/run.sh" &
app=$!
shot() { sleep "${2:-0.6}"; import -window root "$out/$1.png"; echo "$out/$1.png"; }
window=""
for _ in $(seq 100); do
    window="$(xdotool search --onlyvisible --name "Domain Quorvel" 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "the window did not open" >&2; exit 1; }
xdotool windowactivate --sync "$window" 2>/dev/null || true
shot 01-start 1
# The dashboard's entry has the keyboard: type a name and press Enter.
xdotool type --delay 40 "example"
xdotool key Return
shot 02-quick-check 3
# Click through the sidebar (its items are 46 px apart, the first centred 134 px
# below the top of the window).
geometry="$(xdotool getwindowgeometry --shell "$window")"
eval "$geometry"
for i in 1 4 5 9; do
    xdotool mousemove --window "$window" 110 $((134 + 46 * i)) click 1
    shot "03-sidebar-$i" 0.5
done
xdotool key ctrl+2
shot 04-ctrl-2 0.5
xdotool key ctrl+q
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "Ctrl+Q did not close the window" >&2; kill "$app"; exit 1; fi
wait "$app"; echo "window closed with status $?"
SESSION
