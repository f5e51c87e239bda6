#!/usr/bin/env bash
# Makes the Debian package: build/packages/domainquorvel_<version>_<arch>.deb.
#   scripts/package.sh            build, package, and check the package with lintian
# Builds a Release tree for the package (build/package), installs it into a staging
# folder through CPack's DEB generator (Depends worked out from the binaries by
# dpkg-shlibdeps), then runs lintian on the result.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/package"
out="$root/build/packages"

# The tools that make and check a package (beside what the build needs).
missing=()
while read -r pkg; do
    [ -n "$pkg" ] || continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < <(sed -e 's/#.*//' -e 's/[[:space:]]*$//' "$root/scripts/package-packages.txt")
if [ "${#missing[@]}" -gt 0 ]; then
    echo "package.sh: installing ${missing[*]}" >&2
    apt-get update -q >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

"$root/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DDQ_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr
ninja -C "$build"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
deb="$(ls -t "$out"/domainquorvel_*.deb | head -n1)"
echo "$deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
# lintian's verdict; errors fail the script, warnings are shown.
lintian --fail-on error --suppress-tags-from-file "$root/packaging/debian/lintian-overrides" "$deb"
