#!/usr/bin/env bash
# Renders the window in English and in Arabic on a virtual display and keeps the
# pictures in docs/screenshots/ (window-en.png, window-ar.png). Each run uses a
# fresh data folder, so the pictures never show a user's own data.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/release"
out="$root/docs/screenshots"
"$root/scripts/setup.sh" "$root/scripts/packages.txt" "$root/scripts/screenshot-packages.txt"
"$root/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=Release
ninja -C "$build" domainquorvel-gui >/dev/null
mkdir -p "$out"

for language in en ar; do
    home="$(mktemp -d)"
    DOMAIN_QUORVEL_HOME="$home" DOMAIN_QUORVEL_LANGUAGE="$language" \
        xvfb-run -a -s "-screen 0 1200x800x24" sh -c '
            "$1" &
            app=$!
            sleep 3
            import -window root "$2"
            kill "$app"
        ' sh "$build/domainquorvel-gui" "$out/window-$language.png"
    rm -rf "$home"
    echo "$out/window-$language.png"
done
