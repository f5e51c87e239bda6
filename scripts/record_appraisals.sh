#!/usr/bin/env bash
# Runs `appraise` on a fixed set of lists (plain, CSV, standard input, refused and
# repeated lines, broken files) and on a generated corpus of 200,000 varied names,
# and writes each run's output, exit status and export files to OUTDIR. Two
# builds' folders compared with `diff -r` show that a change kept every
# appraisal, and every score, byte for byte.
#   scripts/record_appraisals.sh BINARY OUTDIR
set -euo pipefail
bin="$(realpath "${1:?usage: record_appraisals.sh BINARY OUTDIR}")"
out="${2:?usage: record_appraisals.sh BINARY OUTDIR}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export DOMAIN_QUORVEL_HOME="$work/home"
export COLUMNS=100 TZ=UTC LC_ALL=C.UTF-8

n=0
run_input() {  # run_input NAME INPUT-FILE [ARGS...]
    local name="$1" input="$2"; shift 2
    n=$((n + 1))
    local file; file="$(printf '%s/%02d-%s' "$out" "$n" "$name")"
    set +e
    "$bin" "$@" <"$input" >"$file.out" 2>"$file.err"
    echo "$?" >"$file.status"
    set -e
    for x in "$work"/out.*; do
        [ -f "$x" ] || continue
        cp "$x" "$file.export.${x##*.}"
        rm -f "$x"
    done
}
run() { run_input "$1" /dev/null "${@:2}"; }

printf '\xEF\xBB\xBFexample.com\r\n# a comment\r\n\r\nShop.AI\r\nhttps://www.Cloud-Pay.io/path?q=1\r\nexample.com\r\nbad..name\r\nnodot\r\nmünchen.de\r\nxn--mnchen-3ya.de\r\ntеsla.com\r\n  spaced.net  \r\na-b-c-1-2-3.xyz\r\n' >"$work/names.txt"
printf 'domain,price\nexample.com,10\n"quoted, name.io",5\nnote,see example.com later\n,,example.net,x.y\nalpha.com,beta.io,gamma.ai\n#skip.com\nExample.COM\n' >"$work/list.csv"
{ printf 'domain\n'; printf 'x%.0s' $(seq 140000); printf '.com\nafter.io\n'; } >"$work/overlong.csv"
printf 'good.com\n\xff\xfebad.com\n' >"$work/latin1.txt"
: >"$work/empty.txt"
printf '# only comments\n\n#another\n' >"$work/comments.txt"
for i in $(seq 30); do printf 'bad name %d\n' "$i"; done >"$work/refused.txt"
{ for i in $(seq 30); do printf 'bad name %d\nok%d.com\n' "$i" "$i"; done; } >"$work/mixed.txt"
mkdir -p "$work/adir"
python3 - "$work/corpus.txt" <<'PY'
import random, sys
r = random.Random(20261216)
words = ["ai","cloud","tech","data","crypto","pay","shop","smart","green","code","web","app",
         "hub","lab","pro","bot","zen","max","one","link","nova","edge","node","alpha","river",
         "stone","blue","quick","my","get","the","best","home","go","x","q","z"]
tlds = [".com",".ai",".io",".co",".net",".org",".dev",".app",".me",".xyz",".tech",".info",
        ".online",".store",".site",".de",".co.uk",".museum",".xn--p1ai",".COM",""]
letters = "abcdefghijklmnopqrstuvwxyz"
with open(sys.argv[1], "w", encoding="utf-8") as f:
    for i in range(200000):
        k = r.random()
        if k < 0.35:
            label = "".join(r.choice(words) for _ in range(r.randint(1, 3)))
        elif k < 0.6:
            label = "".join(r.choice(letters) for _ in range(r.randint(1, 20)))
        elif k < 0.75:
            label = "".join(r.choice(letters + "0123456789-") for _ in range(r.randint(1, 25))).strip("-") or "a"
        elif k < 0.85:
            label = "".join(r.choice("bcdfghjklmnpqrstvwxz") for _ in range(r.randint(2, 9)))
        elif k < 0.9:
            label = "".join(r.choice("aeiou") for _ in range(r.randint(1, 8)))
        elif k < 0.95:
            label = r.choice(["münchen","café","straße","日本","пример","مثال"]) + str(r.randint(0, 99))
        else:
            label = str(r.randint(0, 10**r.randint(1, 8)))
        f.write(label + r.choice(tlds) + "\n")
PY

run list appraise "$work/names.txt"
run list-top0 appraise "$work/names.txt" --top 0
run list-top2 appraise "$work/names.txt" -n 2
run list-json appraise "$work/names.txt" --json
run list-json-top1 appraise "$work/names.txt" --json --top 1
run list-export-csv appraise "$work/names.txt" --export csv -o "$work/out.csv"
run list-export-json appraise "$work/names.txt" -o "$work/out.json"
run list-json-export appraise "$work/names.txt" --json --top 0 -e csv -o "$work/out.csv"
run csv appraise "$work/list.csv" --top 0
run csv-export appraise "$work/list.csv" -o "$work/out.csv"
run overlong appraise "$work/overlong.csv" -e json -o "$work/out.json"
run_input stdin "$work/names.txt" appraise - --top 0
run_input stdin-json "$work/list.csv" appraise - --json
run_input stdin-empty "$work/empty.txt" appraise -
run latin1 appraise "$work/latin1.txt"
run empty appraise "$work/empty.txt"
run comments appraise "$work/comments.txt"
run refused appraise "$work/refused.txt"
run refused-json appraise "$work/refused.txt" --json
run mixed appraise "$work/mixed.txt" --top 5
run mixed-export appraise "$work/mixed.txt" -o "$work/out.csv"
run mixed-json appraise "$work/mixed.txt" --json --top 0 -o "$work/out.json"
run missing appraise "$work/missing.txt"
run directory appraise "$work/adir"
run bad-format appraise "$work/names.txt" --export xml
run no-extension appraise "$work/names.txt" -o "$work/out"
run empty-output appraise "$work/names.txt" -o ''
run corpus appraise "$work/corpus.txt" --top 100
run corpus-csv appraise "$work/corpus.txt" --top 0 -e csv -o "$work/out.csv"
run corpus-json appraise "$work/corpus.txt" --json --top 300 -o "$work/out.json"
run_input corpus-stdin "$work/corpus.txt" appraise - --json --top 20
run_input menu "/dev/stdin" menu <<<"$(printf '9\n%s\n0\n' "$work/names.txt")"

for f in "$out"/*; do
    sed -i -e "s#$work#WORK#g" "$f"
done
echo "$n runs recorded in $out"
