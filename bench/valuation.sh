#!/usr/bin/env bash
# The bulk appraisal path (CSV import, appraisal, CSV export) on generated drop
# lists of growing length: time per phase and peak memory of the whole process,
# which should grow in proportion to the list.
set -euo pipefail
bin="${BUILD_DIR:?BUILD_DIR must name the build directory}/bench/dq_bench_valuation"
rss_file="$(mktemp)"
trap 'rm -f "$rss_file"' EXIT

printf '%-9s %-8s %-9s %-9s %-9s %-9s %s\n' lines unique wall_s import_s appraise_s export_s peak_rss_MB
for lines in 250000 500000 1000000; do
    line=$(DQ_BULK_NAMES=$lines /usr/bin/time -f '%M' -o "$rss_file" \
        "$bin" --benchmark_filter='^BM_BulkPipeline' --benchmark_format=csv 2>/dev/null | grep '^"BM_BulkPipeline')
    # Columns: name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,
    # label,error_occurred,error_message, then the counters in name order.
    IFS=',' read -r _ _ real _ _ _ _ _ _ _ appraise export import _ _ unique <<<"$line"
    printf '%-9s %-8.0f %-9.2f %-9.2f %-9.2f %-9.2f %.0f\n' "$lines" "$unique" \
        "$(awk "BEGIN{print $real/1000}")" "$import" "$appraise" "$export" \
        "$(awk "BEGIN{print $(cat "$rss_file")/1024}")"
done
echo "(phase times are CPU seconds of the working thread; wall_s covers the three phases)"
