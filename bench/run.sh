#!/bin/sh
# The body of `make bench`, on a release build that holds the benchmark
# programs:
#   1. runs every Google Benchmark program of BUILD_DIR/bench (all inputs
#      are seeded), each into RESULTS/<program>.json; programs with the
#      summarised figures ("Module/...", "EffectRun/...", "Plugin/...")
#      repeat each benchmark REPS times for at least MIN_TIME seconds each
#      and keep the median;
#   2. counts with callgrind the instructions per stereo frame of the
#      figures that have an instruction target in bench/figures.txt (at
#      block 512 and 44.1 kHz; BENCH_CALLGRIND_ITERATIONS blocks, and only
#      the timed blocks are collected: see bench/effect_bench.h), into
#      RESULTS/instructions.tsv; BENCH_INSTRUCTIONS=all counts every module
#      figure, the effect run and the whole plug-in's idle and worst case,
#      and the Debian peers too;
#   3. runs bench/compare.sh (the Debian LV2 peers on silence) into
#      RESULTS/peers.tsv, and bench/aubio_compare.sh (Debian's aubiopitch
#      on the pitch analysis's signal), whose figure joins figures.tsv;
#   4. prints one summary table (bench/summary.awk, with the figures and
#      targets of bench/figures.txt), then how long each step took and the
#      load average after it (also in RESULTS/timings.tsv).
# A step that fails is reported and the next one runs; the summary is
# printed in any case, also when the run is stopped with Ctrl-C, and then
# holds the figures measured so far. The exit status is 1 when a step
# failed (130 when stopped).
# valgrind is installed when missing (as root), as `make test` does with
# its packages; compare.sh does the same for the peers. Without valgrind the
# instruction counts are left out, and the table says so.
#
# Usage: sh bench/run.sh [BUILD_DIR]   (default build/bench)
# Environment:
#   BENCH_FILTER   a regex: run only the benchmarks it matches (Google
#                  Benchmark's --benchmark_filter), count only their
#                  instructions, compare only the matched modules with
#                  their peers; the summary shows only what ran
#   BENCH_INSTRUCTIONS   "all": count the instructions of every module
#                  figure and of the peers (about half an hour more)
#   BENCH_CALLGRIND_ITERATIONS   blocks of 512 counted per figure
#                  (default 200)
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build/bench}
results="$build/bench-results"
filter=${BENCH_FILTER:-}
instructions=${BENCH_INSTRUCTIONS:-targets}
cg_iterations=${BENCH_CALLGRIND_ITERATIONS:-200}
# Repetitions of the summarised figures and the least CPU time of each: the
# median of three runs of 0.2 s spreads no wider than one run of 0.5 s
# (Google Benchmark's default), at a fraction of the time.
reps=3
min_time=0.2

if [ ! -d "$build/bench" ]; then
    echo "run.sh: no benchmark programs in $build/bench (is Google Benchmark installed?)" >&2
    exit 1
fi
mkdir -p "$results" || exit 1
rm -f "$results"/*.json "$results"/*.tsv "$results"/*.txt
: > "$results/figures.tsv"
: > "$results/instructions.tsv"
: > "$results/peers.tsv"
: > "$results/timings.tsv"

loadavg() { cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo "?"; }
load_start=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo "?")
run_start=$(date +%s)

# Step timing: "STEP <TAB> seconds <TAB> load average after it".
began=$run_start
begin() { began=$(date +%s); }
finish() { printf '%s\t%s\t%s\n' "$1" $(($(date +%s) - began)) "$(loadavg)" >> "$results/timings.tsv"; }
# A failed step, by name (a file, as some steps run in subshells).
fail() { echo "$1" >> "$results/failed.txt"; }

# 4. The summary (printed once, at the end or when the run is stopped).
summarised=0
summarise() {
    [ "$summarised" = 1 ] && return
    summarised=1
    load_end=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo "?")
    cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null)
    mhz=$(awk -F': ' '/^cpu MHz/ { printf "%.0f", $2; exit }' /proc/cpuinfo 2>/dev/null)
    cores=$(nproc 2>/dev/null || echo "?")
    peers_note=$(grep -m1 '^compare.sh:' "$results/compare.txt" 2>/dev/null)
    awk -f "$here/summary.awk" -v cpu="${cpu:-unknown} (${cores} cores, ${mhz:-?} MHz)" \
        -v load="$load_start at start, $load_end at end" -v results="$results" \
        -v valgrind="$have_valgrind" -v instructions="$instructions" -v peersnote="$peers_note" \
        -v filter="$filter" -v reps="$reps" -v mintime="$min_time" \
        "$here/figures.txt" "$results/figures.tsv" "$results/instructions.tsv" "$results/peers.tsv" || fail summary
    echo ""
    echo "Run time: $(($(date +%s) - run_start)) s; each step in seconds, with the load average after it:"
    awk -F '\t' '
        $1 ~ /^program / { n = substr($1, 9); prog[n] = $2; total += $2; order[++np] = n; next }
        { steps = steps sprintf("  %-28s %6d s  load %s\n", $1, $2, $3) }
        END {
            if (np > 0) {
                printf "  %-28s %6d s  (%d programs; the longest:", "benchmark programs", total, np
                for (k = 1; k <= 3; k++) {
                    best = ""
                    for (i = 1; i <= np; i++)
                        if (!(order[i] in shown) && (best == "" || prog[order[i]] > prog[best]))
                            best = order[i]
                    if (best == "") break
                    shown[best] = 1
                    printf " %s %d s", best, prog[best]
                }
                print ")"
            }
            printf "%s", steps
        }' "$results/timings.tsv"
    [ -s "$results/failed.txt" ] && echo "Failed: $(tr '\n' ' ' < "$results/failed.txt")(see $results)."
}
have_valgrind=1
sh "$root/tools/ensure-packages.sh" valgrind || have_valgrind=0
command -v valgrind >/dev/null 2>&1 || have_valgrind=0
trap 'echo "run.sh: stopped; the summary holds what was measured so far" >&2; summarise; exit 130' INT TERM

# 1. Every program (or those with a benchmark the filter matches).
for prog in "$build"/bench/*_bench; do
    [ -x "$prog" ] || continue
    name=$(basename "$prog")
    if [ -n "$filter" ] && ! "$prog" --benchmark_list_tests --benchmark_filter="$filter" 2>/dev/null | grep -q .; then
        continue
    fi
    set -- --benchmark_out="$results/$name.json" --benchmark_out_format=json
    [ -n "$filter" ] && set -- "$@" --benchmark_filter="$filter"
    if "$prog" --benchmark_list_tests 2>/dev/null | grep -Eq '^(Module|EffectRun|Plugin)/'; then
        set -- "$@" --benchmark_repetitions=$reps --benchmark_report_aggregates_only=true \
            --benchmark_min_time=$min_time
    fi
    echo "running $name" >&2
    echo "$prog" >> "$results/programs.txt"
    begin
    if ! "$prog" "$@" > "$results/$name.txt" 2>&1; then
        echo "$name failed; see $results/$name.txt" >&2
        fail "$name"
    fi
    finish "program $name"
    awk -f "$here/json2tsv.awk" "$results/$name.json" >> "$results/figures.tsv" 2>/dev/null
done

# 2. Instructions per stereo frame: the runs that bench/figures.txt gives an
# instruction target (or every module figure with BENCH_INSTRUCTIONS=all).
begin
if [ "$instructions" = all ]; then
    counted='^((Module|EffectRun)/.*/block:512/silence:[01]/rate:44100|Plugin/(WorstCase/block:512/rate:44100|Idle/block:512|PlainCopy/block:512))$'
else
    counted=$(awk -F '|' '
        /^[ \t]*(#|$)/ { next }
        {
            split("", f)
            for (i = 1; i <= NF; i++) { f[i] = $i; gsub(/^[ \t]+|[ \t]+$/, "", f[i]) }
            if (f[4] == "instructions_per_frame") runs[f[3]] = 1
            if (f[1] == "ratio" && f[6] == "instructions_per_frame") runs[f[5]] = 1
        }
        END { for (r in runs) { gsub(/[.]/, "[.]", r); printf "%s%s", sep, r; sep = "|" } }' "$here/figures.txt")
    counted="^($counted)\$"
fi
# Only the programs step 1 ran (all of them without a filter) are listed.
if [ "$have_valgrind" = 1 ] && [ -s "$results/programs.txt" ]; then
    while read -r prog; do
        "$prog" --benchmark_list_tests 2>/dev/null </dev/null | grep -E "$counted" |
            while read -r bench; do
                if [ -n "$filter" ] && ! printf '%s\n' "$bench" | grep -Eq "$filter"; then
                    continue
                fi
                echo "counting $bench" >&2
                collected=$(STEPCAIRN_BENCH_ITERATIONS=$cg_iterations valgrind --tool=callgrind \
                    --callgrind-out-file=/dev/null --toggle-collect='*stepcairnBenchBlock*' \
                    "$prog" --benchmark_filter="^$bench(/|\$)" 2>&1 >/dev/null </dev/null |
                    awk '/Collected :/ { print $NF }')
                if [ -n "$collected" ] && [ "$collected" != 0 ]; then
                    awk -v b="$bench" -v c="$collected" -v n="$cg_iterations" \
                        'BEGIN { printf "%s\tinstructions_per_frame\t%.1f\n", b, c / (n * 512) }' >> "$results/instructions.tsv"
                else
                    echo "no instructions counted for $bench" >&2
                    fail "callgrind:$bench"
                fi
            done
    done < "$results/programs.txt"
fi
finish "instructions (callgrind)"

# 3. The Debian peers, for the compared modules the filter matches.
modules=$(sh "$here/compare.sh" --modules)
if [ -n "$filter" ]; then
    modules=$(printf '%s\n' "$modules" | while read -r m; do
        printf 'Module/%s/\n' "$m" | grep -Eq "$filter" && printf '%s\n' "$m"
    done)
fi
if [ -n "$modules" ]; then
    echo "running the Debian peers (bench/compare.sh)" >&2
    begin
    [ "$instructions" = all ] && [ "$have_valgrind" = 1 ] && peer_ir=1 || peer_ir=0
    COMPARE_MODULES=$(printf '%s ' $modules) COMPARE_INSTRUCTIONS=$peer_ir COMPARE_OURS="$results/figures.tsv" \
        sh "$here/compare.sh" "$build" "$results/peers.tsv" > "$results/compare.txt" 2>&1 || fail compare.sh
    finish "Debian LV2 peers"
fi

# The pitch analysis's peer.
if [ -z "$filter" ] || printf 'PitchAnalysis/YinAnalyse\n' | grep -Eq "$filter"; then
    echo "running aubiopitch (bench/aubio_compare.sh)" >&2
    begin
    sh "$here/aubio_compare.sh" "$build" "$results/aubio.tsv" > "$results/aubio.txt" 2>&1 || fail aubio_compare.sh
    cat "$results/aubio.tsv" >> "$results/figures.tsv" 2>/dev/null
    finish "aubiopitch"
fi

summarise
[ -s "$results/failed.txt" ] && exit 1
exit 0
