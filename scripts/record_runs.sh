#!/usr/bin/env bash
# Runs a fixed set of commands (help pages, check, batch, estimate, compare, the
# watchlist, history, suggest, buy and a menu session) against loopback fakes and
# writes each one's output and exit status to OUTDIR, one file a run. Two builds'
# folders can then be compared with `diff -r`, to show that a change kept every
# command's output byte for byte.
#   scripts/record_runs.sh BINARY OUTDIR
set -euo pipefail
bin="$(realpath "${1:?usage: record_runs.sh BINARY OUTDIR}")"
out="${2:?usage: record_runs.sh BINARY OUTDIR}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mkdir -p "$out"
work="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

python3 "$here/record_fakes.py" "$work/ports" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/ports" ] && break; sleep 0.05; done
read -r whois_port http_port <"$work/ports"

export DOMAIN_QUORVEL_HOME="$work/home"
export DOMAIN_QUORVEL_WHOIS_SERVER="127.0.0.1:$whois_port"
export DOMAIN_QUORVEL_RDAP_URL="http://127.0.0.1:$http_port/rdap/{domain}"
export DOMAIN_QUORVEL_DNSBL_ZONES=""
export DOMAIN_QUORVEL_HOSTINGER_URL="http://127.0.0.1:$http_port/hostinger"
export DOMAIN_QUORVEL_UPDATE_URL="http://127.0.0.1:$http_port/update"
export ANTHROPIC_BASE_URL="http://127.0.0.1:$http_port/anthropic"
export ANTHROPIC_API_KEY="sk-ant-recorded-run"
export COLUMNS=100 TZ=UTC LC_ALL=C.UTF-8
unset OPENAI_API_KEY

n=0
run_input() {  # run_input NAME INPUT [ARGS...]: stdout, stderr and status of one run
    local name="$1" input="$2"; shift 2
    n=$((n + 1))
    local file; file="$(printf '%s/%02d-%s' "$out" "$n" "$name")"
    set +e
    printf '%b' "$input" | "$bin" "$@" >"$file.out" 2>"$file.err"
    echo "$?" >"$file.status"
    set -e
}
run() { run_input "$1" "" "${@:2}"; }  # run NAME [ARGS...], with nothing on standard input

run help --help
for c in check batch history suggest estimate compare buy gui menu watchlist; do run "help-$c" "$c" --help; done
for c in add list remove export stats; do run "help-watchlist-$c" watchlist "$c" --help; done
run no-command
run bogus-command bogus
run bogus-option check -b example.com
run check-free freebie.com
run check-taken example.com
run check-url 'https://www.Example.com/path?q=1'
run check-invalid 'exa mple..com'
run check-empty ''
run check-variants example --variants
printf 'example.com\n# a comment\n\nfreebie.io\nbad..name\nshop.ai\n' >"$work/names.txt"
run batch batch "$work/names.txt"
run batch-missing batch "$work/missing.txt"
: >"$work/empty.txt"
run batch-empty batch "$work/empty.txt"
run estimate estimate cloudpay.com
run estimate-short estimate ai.io
run estimate-invalid estimate 'not a name'
run compare compare cloudpay.com shop.io x.ai
run compare-one compare cloudpay.com
run watchlist-list-empty watchlist list
run watchlist-add watchlist add cloudpay.com --priority 2 --tags fintech,pay --notes 'first pick'
run watchlist-add-2 watchlist add shop.io
run watchlist-add-dup watchlist add cloudpay.com
run watchlist-add-bad-priority watchlist add other.com --priority 7
run watchlist-list watchlist list
run watchlist-list-desc watchlist list --desc --limit 1
run watchlist-stats watchlist stats
run watchlist-export-csv watchlist export --format csv
run watchlist-export-json watchlist export --format json
for f in "$work"/home/exports/*; do
    [ -f "$f" ] || continue
    ext="${f##*.}"
    # the file name carries the time of the run; keep the shape and the contents
    basename "$f" | sed -E 's/[0-9]{8}_[0-9]{6}/TIMESTAMP/' >"$out/export-$ext.name"
    sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2}[T ][0-9:.]+Z?/DATETIME/g' "$f" >"$out/export-$ext.content"
done
run watchlist-remove watchlist remove shop.io
run watchlist-remove-missing watchlist remove nothere.com
run history history example.com
run history-free history freebie.com
run suggest suggest 'cloud pay' --count 3
run suggest-check suggest 'cloud pay' --count 3 --check
run suggest-empty suggest ''
run buy buy freebie.com
run buy-taken buy example.com
run_input menu-lookups '1\nfreebie.com\nn\n3\ncloudpay.com\n4\ncloud, pay\nfinance\nshort\n2\ny\n7\nfreebie.com\n0\n' menu
run_input menu-values "5\ncloudpay.com\n6\ncloudpay.com, shop.io\n2\n$work/names.txt\n9\n0\n" menu
run_input menu-watchlist '8\n1\n2\nbrand.io\n1\nnew,short\nmaybe\n1\n4\nbrand\n6\n5\njson\n3\nbrand.io\n0\n0\n' menu
run_input menu-eof '' menu

# Times of a run ("in 0.03s", dates of today) differ from run to run: mask them.
for f in "$out"/*.out "$out"/*.err; do
    sed -i -e "s#$work#WORK#g; s#:$http_port/#:HTTP_PORT/#g; s#:$whois_port\b#:WHOIS_PORT#g" "$f"
    sed -i -E 's/_[0-9]{8}_[0-9]{6}\./_TIMESTAMP./g; s/[0-9]+\.[0-9]+s\b/N.NNs/g; s/ +[0-9]+ms /  Nms /g; s/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}(:[0-9]{2})?/DATETIME/g; s/^[0-9]{2}:[0-9]{2}:[0-9]{2} /HH:MM:SS /' "$f"
done
echo "$n runs recorded in $out"
