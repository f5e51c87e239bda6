#!/usr/bin/env bash
# Tries the portfolio pages as a new user would, on a virtual desktop with
# a window manager, against loopback fakes (scripts/record_fakes.py: WHOIS, a
# language-model service): a few names put on the watchlist with the terminal
# first, then in the window intelligence for a registered name, the watchlist,
# its analytics and the settings, then Ctrl+Q; it prints the window's resident
# memory with every page used. A picture of the screen after each step goes to
# the folder given (default /tmp/dq-portfolio). Uses its own data folder.
#   scripts/try_portfolio_pages.sh [out-dir] [en|ar]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-/tmp/dq-portfolio}"
language="${2:-en}"
source "$root/scripts/fakes_session.bash"

for entry in "nimbus.ai owned ai,premium" "cartwheel.com watching brand" "freshpixel.io to_buy tech" \
             "tidy.ai owned ai" "orbitpay.com watching fintech"; do
    read -r name status tags <<<"$entry"
    "$root/run.sh" watchlist add "$name" --status "$status" --tags "$tags" >/dev/null
done

xvfb-run -a -s "-screen 0 1400x900x24" bash -s "$root" "$out" "$language" <<'SESSION'
set -euo pipefail
root="$1"; out="$2"; language="$3"
source "$root/scripts/window_session.bash"
# Ctrl+4: intelligence for a registered name (the fake WHOIS calls every name
# without "free" registered).
xdotool key ctrl+4; sleep 0.5
xdotool type --delay 30 "example.com"; xdotool key Return
shot "intelligence-$language" 4
# Ctrl+5: the watchlist.
xdotool key ctrl+5
shot "watchlist-$language" 2
# Ctrl+6: analytics of what the watchlist holds.
xdotool key ctrl+6
shot "analytics-$language" 2
# Ctrl+0: settings, with the running program's memory.
xdotool key ctrl+0
shot "settings-$language" 1
echo "resident memory with every page used: $(grep VmRSS /proc/"$(pgrep -n domainquorvel-g)"/status)"
close_window
SESSION
