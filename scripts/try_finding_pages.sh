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
source "$root/scripts/fakes_session.bash"

xvfb-run -a -s "-screen 0 1400x900x24" bash -s "$root" "$out" "$language" <<'SESSION'
set -euo pipefail
root="$1"; out="$2"; language="$3"
source "$root/scripts/window_session.bash"
# Ctrl+3: AI suggestions; the keywords entry has the keyboard.
xdotool key ctrl+3; sleep 0.5
xdotool type --delay 30 "cloud, pay"; xdotool key Return
shot "ai-suggest-$language" 3
# Ctrl+7: compare; three names, Enter adds them, a click on Compare (below the
# chips, at the content's left edge: beside the sidebar in English, at the
# window's edge in Arabic).
xdotool key ctrl+7; sleep 0.5
xdotool type --delay 30 "nimbus.ai, tidy.ai, cartwheel.com"; xdotool key Return
sleep 0.3
x=330
[ "$language" = ar ] && x=100
xdotool mousemove --window "$window" "$x" 222 click 1
shot "compare-$language" 1
# Ctrl+8: expired scanner; Enter scans.
xdotool key ctrl+8; sleep 0.5; xdotool key Return
shot "expired-scanner-$language" 3
# Ctrl+9: brand monitor; a brand and Enter.
xdotool key ctrl+9; sleep 0.5
xdotool type --delay 30 "acme"; xdotool key Return
shot "brand-monitor-$language" 4
close_window
SESSION
