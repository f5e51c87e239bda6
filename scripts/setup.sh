#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing (or of the
# package lists given as arguments, e.g. fuzz/packages.txt).
# Prints nothing when everything is in place; apt output goes to the log.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
log="${DQ_SETUP_LOG:-$here/../build/setup.log}"
lists=("$@")
[ ${#lists[@]} -eq 0 ] && lists=("$here/packages.txt")

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]\+$//' -e 's/^[[:space:]]\+//' "${lists[@]}" | grep -v '^$')

missing=()
installed="$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${wanted[@]}" 2>/dev/null || true)"
for pkg in "${wanted[@]}"; do
    if ! grep -q -E "^${pkg//+/\\+}(:[a-z0-9]+)? ii" <<<"$installed"; then
        missing+=("$pkg")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

mkdir -p "$(dirname "$log")"
echo "Installing missing packages: ${missing[*]} (log: $log)" >&2
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo_cmd[@]}" apt-get update >>"$log" 2>&1 \
   || ! "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >>"$log" 2>&1; then
    echo "Package installation failed; see $log" >&2
    tail -n 20 "$log" >&2
    exit 1
fi
