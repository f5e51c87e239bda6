# Sourced inside a virtual-desktop session (scripts/try_*.sh): starts a window
# manager and `./run.sh` (the window), and offers
#   shot NAME [SECONDS]  wait, then save a picture of the screen as $out/NAME.png
#   close_window         Ctrl+Q, then check that the program ended with status 0
# `root` and `out` must be set; `window` is the window's id once this returns.
openbox >/dev/null 2>&1 &
sleep 0.5
"$root/run.sh" &
app=$!
shot() { sleep "${2:-0.6}"; import -window root "$out/$1.png"; echo "$out/$1.png"; }
window=""
for _ in $(seq 100); do
    window="$(xdotool search --onlyvisible --classname domainquorvel-gui 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "the window did not open" >&2; exit 1; }
xdotool windowactivate --sync "$window" 2>/dev/null || true

close_window() {
    xdotool key ctrl+q
    for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$app" 2>/dev/null; then echo "Ctrl+Q did not close the window" >&2; kill "$app"; exit 1; fi
    wait "$app"
    echo "window closed with status $?"
}
