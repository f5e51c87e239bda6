#!/usr/bin/env bash
# The window: from process start to its first painted frame (the program quits
# right after painting it; offscreen platform, warm disk cache), then a 200-name
# checker batch against a local WHOIS server with the event loop's longest
# stall, the resident memory afterwards, and the cost of a page switch.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${BUILD_DIR:?}"
[ -x "$build/domainquorvel-gui" ] || { echo "window not built (Qt 6 missing): skipped"; exit 0; }
source "$here/whois_server.bash"

export DOMAIN_QUORVEL_WHOIS_SERVER="127.0.0.1:$port"
export DOMAIN_QUORVEL_RDAP_URL="http://127.0.0.1:9/domain/{domain}"
export DOMAIN_QUORVEL_UPDATE_URL="http://127.0.0.1:9/manifest.json"
export QT_QPA_PLATFORM=offscreen
hyperfine -N --warmup 3 --runs 30 --style basic \
    -n "start to first frame" "env DOMAIN_QUORVEL_QUIT_AFTER_FIRST_FRAME=1 $build/domainquorvel-gui"
"$build/bench/dq_window_bench"
