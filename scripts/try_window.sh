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
    xvfb-run -a -s "-screen 0 1400x900x24" bash -s "$root" "$out" "$language" <<'SESSION'
set -euo pipefail
root="$1"; out="$2"; language="$3"
source "$root/scripts/window_session.bash"
shot 01-start 1
# The dashboard's entry has the keyboard: type a name and press Enter.
xdotool type --delay 40 "example"
xdotool key Return
shot 02-quick-check 3
# Click through the sidebar (its items are 46 px apart, the first centred 134 px
# below the top of the window; the sidebar is on the right in Arabic).
x=110
[ "$language" = ar ] && x=1090
for i in 1 4 5 9; do
    xdotool mousemove --window "$window" "$x" $((134 + 46 * i)) click 1
    shot "03-sidebar-$i" 0.5
done
xdotool key ctrl+2
shot 04-ctrl-2 0.5
close_window
SESSION
