#!/bin/sh
# The body of `make bench`, on a release build that holds the benchmark
# programs:
#   1. runs every Google Benchmark program of BUILD_DIR/bench (all inputs
#      are seeded), each into RESULTS/<program>.json; programs with the
#      summarised figures ("Module/...", "EffectRun/...", "Plugin/...")
#      repeat each benchmark three times and keep the median;
#   2. counts the instructions per stereo frame of every module figure, of
#      the effect run and of the whole plug-in (worst case, idle and the
#      plain copy) with callgrind, at block 512 and 44.1 kHz (STEPCAIRN_BENCH_ITERATIONS fixes the iterations, and
#      only the timed blocks are collected: see bench/effect_bench.h), into
#      RESULTS/instructions.tsv;
#   3. runs bench/compare.sh (the Debian LV2 peers on silence) into
#      RESULTS/peers.tsv, and bench/aubio_compare.sh (Debian's aubiopitch
#      on the pitch analysis's signal), whose figure joins figures.tsv;
#   4. prints one summary table (bench/summary.awk, with the figures and
#      targets of bench/figures.txt).
# valgrind is installed when missing (as root), as `make test` does with
# its packages; compare.sh does the same for the peers. Without valgrind the
# instruction counts are left out, and the table says so.
#
# Usage: sh bench/run.sh [BUILD_DIR]   (default build/bench)
# Environment: BENCH_FILTER (a regex: run only the benchmarks it matches,
# the peers are skipped unless it matches a compared module),
# BENCH_CALLGRIND_ITERATIONS (blocks of 512 counted per figure, default 200).
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build/bench}
results="$build/bench-results"
filter=${BENCH_FILTER:-}
cg_iterations=${BENCH_CALLGRIND_ITERATIONS:-200}

if [ ! -d "$build/bench" ]; then
    echo "run.sh: no benchmark programs in $build/bench (is Google Benchmark installed?)" >&2
    exit 1
fi
have_valgrind=1
sh "$root/tools/ensure-packages.sh" valgrind || have_valgrind=0
command -v valgrind >/dev/null 2>&1 || have_valgrind=0
mkdir -p "$results" || exit 1
rm -f "$results"/*.json "$results"/*.tsv "$results"/*.txt

load_start=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo "?")
status=0

# 1. Every program.
: > "$results/figures.tsv"
for prog in "$build"/bench/*_bench; do
    [ -x "$prog" ] || continue
    name=$(basename "$prog")
    if [ -n "$filter" ] && ! "$prog" --benchmark_list_tests --benchmark_filter="$filter" 2>/dev/null | grep -q .; then
        continue
    fi
    set -- --benchmark_out="$results/$name.json" --benchmark_out_format=json
    [ -n "$filter" ] && set -- "$@" --benchmark_filter="$filter"
    if "$prog" --benchmark_list_tests 2>/dev/null | grep -Eq '^(Module|EffectRun|Plugin)/'; then
        set -- "$@" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
    fi
    echo "running $name" >&2
    if ! "$prog" "$@" > "$results/$name.txt" 2>&1; then
        echo "$name failed; see $results/$name.txt" >&2
        status=1
    fi
    awk -f "$here/json2tsv.awk" "$results/$name.json" >> "$results/figures.tsv" 2>/dev/null
done

# 2. Instructions per stereo frame.
: > "$results/instructions.tsv"
if [ "$have_valgrind" = 1 ]; then
    for prog in "$build"/bench/*_bench; do
        [ -x "$prog" ] || continue
        "$prog" --benchmark_list_tests 2>/dev/null |
            grep -E '^((Module|EffectRun)/.*/block:512/silence:[01]/rate:44100|Plugin/(WorstCase/block:512/rate:44100|Idle/block:512|PlainCopy/block:512))$' |
            while read -r bench; do
                if [ -n "$filter" ] && ! printf '%s\n' "$bench" | grep -Eq "$filter"; then
                    continue
                fi
                echo "counting $bench" >&2
                collected=$(STEPCAIRN_BENCH_ITERATIONS=$cg_iterations valgrind --tool=callgrind \
                    --callgrind-out-file=/dev/null --toggle-collect='*stepcairnBenchBlock*' \
                    "$prog" --benchmark_filter="^$bench(/|\$)" 2>&1 >/dev/null |
                    awk '/Collected :/ { print $NF }')
                if [ -n "$collected" ] && [ "$collected" != 0 ]; then
                    awk -v b="$bench" -v c="$collected" -v n="$cg_iterations" \
                        'BEGIN { printf "%s\tinstructions_per_frame\t%.1f\n", b, c / (n * 512) }' >> "$results/instructions.tsv"
                fi
            done
    done
fi

# 3. The Debian peers.
: > "$results/peers.tsv"
if [ -z "$filter" ] || sh "$here/compare.sh" --modules | sed 's|.*|Module/&/|' | grep -Eq "$filter"; then
    echo "running the Debian peers (bench/compare.sh)" >&2
    sh "$here/compare.sh" "$build" "$results/peers.tsv" > "$results/compare.txt" 2>&1 || status=1
fi

# The pitch analysis's peer.
if [ -z "$filter" ] || printf 'PitchAnalysis/YinAnalyse\n' | grep -Eq "$filter"; then
    echo "running aubiopitch (bench/aubio_compare.sh)" >&2
    sh "$here/aubio_compare.sh" "$build" "$results/aubio.tsv" > "$results/aubio.txt" 2>&1 || status=1
    cat "$results/aubio.tsv" >> "$results/figures.tsv" 2>/dev/null
fi

# 4. The summary.
load_end=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo "?")
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null)
mhz=$(awk -F': ' '/^cpu MHz/ { printf "%.0f", $2; exit }' /proc/cpuinfo 2>/dev/null)
cores=$(nproc 2>/dev/null || echo "?")
peers_note=$(grep -m1 '^compare.sh:' "$results/compare.txt" 2>/dev/null)
awk -f "$here/summary.awk" -v cpu="${cpu:-unknown} (${cores} cores, ${mhz:-?} MHz)" \
    -v load="$load_start at start, $load_end at end" -v results="$results" \
    -v valgrind="$have_valgrind" -v peersnote="$peers_note" \
    "$here/figures.txt" "$results/figures.tsv" "$results/instructions.tsv" "$results/peers.tsv" || status=1
exit $status
