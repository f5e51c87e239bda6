#!/usr/bin/env bash
# Compares the wide brand scan with Debian's dnstwist, by hand (not part of
# ./test.sh): for each brand, the count of names per permutation family of both,
# and every name dnstwist lists that the wide scan lacks. Exits 1 when any is
# missing. Needs the dnstwist package and python3-idna.
#   scripts/compare_dnstwist.sh [--dictionary FILE] [BRAND ...]   (default: tesla paypal google amazon)
# Our list comes from `domainquorvel brand NAME --tlds .com --wide --json`; set
# DQ_BIN to the binary (default: the first one under build/), or DQ_WIDE_DRIVER to
# a command that prints "family,domain" lines for `COMMAND BRAND [DICTIONARY]`.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dictionary=""
if [ "${1:-}" = "--dictionary" ]; then
    dictionary="$(realpath "${2:?--dictionary needs a file}")"
    shift 2
fi
brands=("$@")
[ ${#brands[@]} -gt 0 ] || brands=(tesla paypal google amazon)
command -v dnstwist >/dev/null || { echo "dnstwist is not installed (apt-get install dnstwist)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

ours() {  # BRAND -> "family,domain" lines
    if [ -n "${DQ_WIDE_DRIVER:-}" ]; then
        $DQ_WIDE_DRIVER "$1" ${dictionary:+"$dictionary"}
        return
    fi
    local bin="${DQ_BIN:-$(find "$root/build" -name domainquorvel -type f -perm -u+x 2>/dev/null | head -n1)}"
    [ -n "$bin" ] || { echo "no domainquorvel binary under build/; set DQ_BIN" >&2; exit 2; }
    local home
    home="$(mktemp -d "$work/home.XXXX")"
    DOMAIN_QUORVEL_HOME="$home" ASAN_OPTIONS=detect_leaks=0 "$bin" brand "$1" --tlds .com --wide --json \
        ${dictionary:+--dictionary "$dictionary"} |
        python3 -c 'import json,sys
for v in json.load(sys.stdin)["variants"]: print(v["family"] + "," + v["domain"])'
}

status=0
for brand in "${brands[@]}"; do
    dnstwist --format csv ${dictionary:+--dictionary "$dictionary"} "$brand.com" >"$work/theirs.csv"
    ours "$brand" >"$work/ours.csv"
    python3 - "$brand" "$work/theirs.csv" "$work/ours.csv" <<'PY' || status=1
import collections, csv, sys
import idna

brand, theirs_path, ours_path = sys.argv[1:]
theirs = [(r[0], r[1].lower()) for r in csv.reader(open(theirs_path)) if r and r[0] != "fuzzer"]
ours = [line.rstrip("\n").split(",")[:2] for line in open(ours_path) if line.strip()]
ours_names = {d for _, d in ours}

def valid(name):
    # IDNA 2008 without the compatibility mapping, as the core checks names.
    try:
        idna.encode(name, uts46=False)
        return True
    except idna.IDNAError:
        return False

def shown(name):
    try:
        return f"{name} ({idna.decode(name)})" if "xn--" in name else name
    except idna.IDNAError:
        return name

count_theirs = collections.Counter(f for f, _ in theirs)
count_ours = collections.Counter(f for f, _ in ours)
missing = [(f, d) for f, d in theirs if f != "*original" and d not in ours_names and valid(d)]
refused = [(f, d) for f, d in theirs if f != "*original" and d not in ours_names and not valid(d)]

print(f"== {brand}.com: dnstwist {len(theirs)} (with the original), ours {len(ours)}")
print("   dnstwist: " + ", ".join(f"{f} {n}" for f, n in sorted(count_theirs.items())))
print("   ours:     " + ", ".join(f"{f} {n}" for f, n in sorted(count_ours.items())))
for f, d in refused:
    print(f"   not a valid name, left out: {f} {shown(d)}")
for f, d in missing:
    print(f"   MISSING: {f} {shown(d)}")
print(f"   missing: {len(missing)}")
sys.exit(1 if missing else 0)
PY
done
exit $status
