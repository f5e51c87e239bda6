#!/usr/bin/env bash
# Renders the window at 1024x640, the smallest size its pages are laid out for,
# with realistic content in English and in Arabic: at 100 % into
# docs/screenshots/ (<view>-en.png, <view>-ar.png) and at 200 % into
# docs/screenshots/2x/ (the same names, twice the pixels each way). Shown: the dashboard after a check,
# the checker after a five-name batch and after a stopped long batch, a portfolio alert, the add-to-watchlist
# dialog, the bulk appraisal dialog with results, the flip calculator, the AI
# suggestions page (both tabs), the compare page, the expired scanner, the
# brand monitor, the analytics of a forty-name portfolio, intelligence for a
# well-known name, the settings with an update found, the watchlist and its edit dialog. It runs on Qt's offscreen platform against loopback fakes (WHOIS,
# a language-model service, the expired-names site), each language in a fresh
# data folder, so the pictures never show a user's own data.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/release"
out="$root/docs/screenshots"
"$root/scripts/setup.sh" "$root/scripts/packages.txt"
"$root/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DDQ_BUILD_TESTS=ON
ninja -C "$build" dq_screenshot_tour >/dev/null
mkdir -p "$out" "$out/2x"
tour="$(find "$build" -name dq_screenshot_tour -type f -perm -u+x | head -n1)"

# What a page hides at that size is listed on stderr as the tour goes.
for language in en ar; do
    for scale in 1 2; do
        home="$(mktemp -d)"
        folder="$out"
        [[ $scale == 2 ]] && folder="$out/2x"
        DOMAIN_QUORVEL_HOME="$home" "$tour" "$folder" "$language" "$scale"
        rm -rf "$home"
    done
done
