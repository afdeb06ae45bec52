#!/bin/sh
# Debian's aubio beside our pitch analysis, on the same signal: the minute of
# 44.1 kHz tone with vibrato that bench/pitch_analysis_bench.cpp analyses is
# written as a WAV file by that program, and `aubiopitch -p yin` runs over it
# three times; the median CPU time (seconds per minute of audio, the whole
# program's run) is printed as a figure line of the summary:
#   Peer/aubiopitch_yin <TAB> s_per_min <TAB> SECONDS
# python3 measures the CPU time. aubio-tools is an extra Debian package
# that only this comparison needs: it is installed here, when missing and
# when running as root, never by `make test`. Without it the line is left out and the first line of the
# output says why; that is not a failure of `make bench`.
#
# Usage: sh bench/aubio_compare.sh [BUILD_DIR [TSV_OUT]]
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build/bench}
tsv=${2:-}
reps=3

skip() {
    echo "aubio_compare.sh: $1; the comparison with aubiopitch is skipped."
    [ -n "$tsv" ] && : > "$tsv"
    exit 0
}
prog="$build/bench/pitch_analysis_bench"
[ -x "$prog" ] || skip "$prog is missing"
sh "$root/tools/ensure-packages.sh" aubio-tools || skip "aubio-tools is missing and cannot be installed here"
command -v aubiopitch >/dev/null 2>&1 || skip "aubiopitch is not on the PATH"
command -v python3 >/dev/null 2>&1 || skip "python3 is missing"

work=$(mktemp -d "${TMPDIR:-/tmp}/stepcairn-aubio-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT INT TERM
wav="$work/tone.wav"
STEPCAIRN_PITCH_BENCH_WAV="$wav" "$prog" --benchmark_list_tests >/dev/null 2>&1
[ -s "$wav" ] || skip "the tone file could not be written"

# CPU time (user and system) of each run, as the benchmarks count theirs.
i=0
while [ "$i" -lt "$reps" ]; do
    python3 -c '
import resource, subprocess, sys
with open(sys.argv[2], "w") as out:
    ok = subprocess.run(["aubiopitch", "-p", "yin", "-i", sys.argv[1]], stdout=out, stderr=subprocess.DEVNULL).returncode == 0
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.6f" % (r.ru_utime + r.ru_stime) if ok else "failed")
' "$wav" "$work/pitches.txt" || echo failed
    i=$((i + 1))
done > "$work/times.txt"
grep -q failed "$work/times.txt" && skip "aubiopitch failed"
sort -g "$work/times.txt" | awk 'NR == 2 { v = $1 } END { printf "Peer/aubiopitch_yin\ts_per_min\t%s\n", v }' > "$work/line.tsv"

frames=$(wc -l < "$work/pitches.txt")
echo "aubiopitch -p yin over 60 s of tone: $(cut -f3 "$work/line.tsv") s (median of $reps runs, $frames estimates)"
if [ -n "$tsv" ]; then
    cp "$work/line.tsv" "$tsv"
fi
