#!/bin/sh
# Our modules side by side with Debian's open LV2 effect plug-ins, in one
# run on this machine: each peer is timed with lv2bench (which feeds
# silence and leaves every control at its default) at host blocks of 32 and
# 512 frames, and the nearest module of ours is timed on silence at the same
# blocks right after it (its Google Benchmark "Module/NAME", silence:1).
# Figures are nanoseconds per stereo frame: a mono peer is counted twice (two
# instances make a stereo frame); a peer with a mono input and a stereo
# output (GVerb) is counted once. Each figure is the median of three runs.
# Our module is judged against every peer listed for it: ours at most the
# row's ratio target times the peer's time at block 512 (the optional fifth
# field of the peer table; 2 when absent, "-" for a row shown but not
# judged).
#
# The peers are only run, never linked or read. They are extra Debian
# packages (lilv-utils, mda-lv2, swh-lv2, fomp) that only this comparison needs,
# so they are installed here, when missing and when running as root, and
# never by `make test`. When they cannot be installed the comparison says
# so on its first line ("compare.sh: ...") and is skipped; that is not a
# failure of `make bench`.
#
# A peer listed for several modules is timed once per run.
#
# Usage: sh bench/compare.sh [BUILD_DIR [TSV_OUT]]
#        sh bench/compare.sh --modules   (the compared modules, one a line)
#   BUILD_DIR  the release build holding bench/*_bench (default build/bench)
#   TSV_OUT    also write the figures there, one peer a line:
#              module, peer, instances, peer 32, peer 512, ours 32, ours 512,
#              peer instructions per stereo frame at block 512, ratio target
# Environment: COMPARE_MODULES (the modules to compare, separated by blanks;
# default all), COMPARE_FRAMES (frames per lv2bench run, default 4410000),
# COMPARE_OURS (figures of our modules already measured, in json2tsv.awk's
# form; a module missing there is measured here).
#
# With valgrind at hand (and COMPARE_INSTRUCTIONS not 0), each peer's
# instructions per stereo frame are counted too (callgrind over lv2bench
# runs of 51200 and 102400 frames; the difference leaves out lv2bench's own
# start-up), so that the summary can set them beside ours, which do not
# depend on the machine's load.
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build/bench}
tsv=${2:-}
frames=${COMPARE_FRAMES:-4410000}
count_ir=${COMPARE_INSTRUCTIONS:-1}
reps=3

skip() {
    echo "compare.sh: $1; the side-by-side comparison with the Debian LV2 plug-ins is skipped."
    [ -n "$tsv" ] && : > "$tsv"
    exit 0
}

# module|peer|URI|instances per stereo frame[|ratio target]
peers='DELAY|MDA Delay|http://drobilla.net/plugins/mda/Delay|1
DELAY|SWH Tape Delay Simulation|http://plugin.org.uk/swh-plugins/tapeDelay|2
PHASER|SWH LFO Phaser|http://plugin.org.uk/swh-plugins/lfoPhaser|2
PHASER|SWH Auto phaser|http://plugin.org.uk/swh-plugins/autoPhaser|2
REVERB|SWH GVerb|http://plugin.org.uk/swh-plugins/gverb|1
REVERB|MDA Ambience|http://drobilla.net/plugins/mda/Ambience|1
FILTER|SWH State Variable Filter|http://plugin.org.uk/swh-plugins/svf|2
FILTER|MDA RezFilter|http://drobilla.net/plugins/mda/RezFilter|1
ZAP_FILTER|SWH State Variable Filter|http://plugin.org.uk/swh-plugins/svf|2
ZAP_FILTER|MDA RezFilter|http://drobilla.net/plugins/mda/RezFilter|1
DISTORTION|MDA Overdrive|http://drobilla.net/plugins/mda/Overdrive|1
DISTORTION|SWH Fast overdrive|http://plugin.org.uk/swh-plugins/foverdrive|2
LIB_DELAY|SWH L/C/R Delay|http://plugin.org.uk/swh-plugins/lcrDelay|1|2
LIB_TONALDELAY|SWH L/C/R Delay|http://plugin.org.uk/swh-plugins/lcrDelay|1|2
EZQ2|SWH Triple band parametric|http://plugin.org.uk/swh-plugins/triplePara|2
EZQ2|FOMP 4-Band Parametric|http://drobilla.net/plugins/fomp/parametric1|2
STEREO_FILTER|SWH State Variable Filter|http://plugin.org.uk/swh-plugins/svf|2
STEREO_FILTER|MDA RezFilter|http://drobilla.net/plugins/mda/RezFilter|1
FOLLOW_FILTER|FOMP Auto-wah|http://drobilla.net/plugins/fomp/autowah|2
FOLLOW_FILTER|MDA RezFilter|http://drobilla.net/plugins/mda/RezFilter|1
SHATTER|MDA RezFilter|http://drobilla.net/plugins/mda/RezFilter|1
LIB_DOUBLEDELAY|SWH L/C/R Delay|http://plugin.org.uk/swh-plugins/lcrDelay|1|2
LIB_LEVELDELAY|SWH L/C/R Delay|http://plugin.org.uk/swh-plugins/lcrDelay|1|2
LIB_DELAY16|SWH L/C/R Delay|http://plugin.org.uk/swh-plugins/lcrDelay|1|2
LIB_ECHODELAY|SWH L/C/R Delay|http://plugin.org.uk/swh-plugins/lcrDelay|1|2
LIB_FILTERDELAY|SWH L/C/R Delay|http://plugin.org.uk/swh-plugins/lcrDelay|1|2
LIB_COMPMAX|SWH SC4|http://plugin.org.uk/swh-plugins/sc4|1|-
LIB_QCOMPMAX|SWH SC4|http://plugin.org.uk/swh-plugins/sc4|1|-
LIB_MAXIM|SWH SC4|http://plugin.org.uk/swh-plugins/sc4|1|-
LIB_AMP|SWH Simple amplifier|http://plugin.org.uk/swh-plugins/amp|2|-
LIB_METALAMP|Valve saturation|http://plugin.org.uk/swh-plugins/valve|2|2
LIB_MODELAMP|Valve saturation|http://plugin.org.uk/swh-plugins/valve|2|-
LIB_BITCRUSH|Smooth Decimator|http://plugin.org.uk/swh-plugins/smoothDecimate|2|2
LIB_LOFI|Degrade|http://drobilla.net/plugins/mda/Degrade|1|-
LIB_LOFI|Smooth Decimator|http://plugin.org.uk/swh-plugins/smoothDecimate|2|-
LIB_LOFIZER|Degrade|http://drobilla.net/plugins/mda/Degrade|1|-
LIB_LOFIZER|Smooth Decimator|http://plugin.org.uk/swh-plugins/smoothDecimate|2|-
LIB_BITCRUSH2|Degrade|http://drobilla.net/plugins/mda/Degrade|1|-
LIB_BITCRUSH2|Smooth Decimator|http://plugin.org.uk/swh-plugins/smoothDecimate|2|-
LIB_VINYL|VyNil (Vinyl Effect)|http://plugin.org.uk/swh-plugins/vynil|1|2
LIB_SPRINGTIME|SWH GVerb|http://plugin.org.uk/swh-plugins/gverb|1|2
LIB_PIANOVERB|SWH GVerb|http://plugin.org.uk/swh-plugins/gverb|1|2
LIB_CORPUS|SWH GVerb|http://plugin.org.uk/swh-plugins/gverb|1|2
LIB_FLANGER|DJ flanger|http://plugin.org.uk/swh-plugins/djFlanger|2|2
LIB_FLANGER_WT|Flanger|http://plugin.org.uk/swh-plugins/flanger|2|2
LIB_CHORUS|CS Chorus 1|http://drobilla.net/plugins/fomp/cs_chorus1|2|2
LIB_CHORUS_2TAP|CS Chorus 1|http://drobilla.net/plugins/fomp/cs_chorus1|2|2
LIB_OCTAVERB|SWH GVerb|http://plugin.org.uk/swh-plugins/gverb|1|2
LIB_SPRINGREVERB|SWH GVerb|http://plugin.org.uk/swh-plugins/gverb|1|2
LIB_TANKVERB|SWH Plate reverb|http://plugin.org.uk/swh-plugins/plate|1|2
LIB_ROOMVERB|SWH Plate reverb|http://plugin.org.uk/swh-plugins/plate|1|2
LIB_PITCHDELAY|SWH Tape Delay Simulation|http://plugin.org.uk/swh-plugins/tapeDelay|2|2
LIB_GROOVEDELAY|SWH Tape Delay Simulation|http://plugin.org.uk/swh-plugins/tapeDelay|2|2
LIB_DYNPITCHDELAY|SWH Tape Delay Simulation|http://plugin.org.uk/swh-plugins/tapeDelay|2|2
LIB_ICEBERGDELAY|SWH Tape Delay Simulation|http://plugin.org.uk/swh-plugins/tapeDelay|2|2
LIB_ROTPITCHDELAY|AM pitchshifter|http://plugin.org.uk/swh-plugins/amPitchshift|2|2
LIB_DRUMVERB|SWH GVerb|http://plugin.org.uk/swh-plugins/gverb|1|2
LIB_PUMPVERB|SWH GVerb|http://plugin.org.uk/swh-plugins/gverb|1|2
LIB_GATEDVERB|SWH GVerb|http://plugin.org.uk/swh-plugins/gverb|1|2
LIB_SCRATCHVERB|SWH GVerb|http://plugin.org.uk/swh-plugins/gverb|1|2
LIB_FILTERVERB|SWH GVerb|http://plugin.org.uk/swh-plugins/gverb|1|2
LIB_FLANGEVERB|SWH GVerb|http://plugin.org.uk/swh-plugins/gverb|1|2
LIB_REVERB|SWH Plate reverb|http://plugin.org.uk/swh-plugins/plate|1|2
LIB_REVERB2|SWH Plate reverb|http://plugin.org.uk/swh-plugins/plate|1|2
LIB_REVERB_HQ|SWH GVerb|http://plugin.org.uk/swh-plugins/gverb|1|2
LIB_REVERB_HQ_SHOT|SWH GVerb|http://plugin.org.uk/swh-plugins/gverb|1|2
LIB_WHITEVERB|SWH GVerb|http://plugin.org.uk/swh-plugins/gverb|1|2
ZAP_CLASSIC|SWH State Variable Filter|http://plugin.org.uk/swh-plugins/svf|2
SVF_FILTER|SWH State Variable Filter|http://plugin.org.uk/swh-plugins/svf|2
EQ_3BAND|SWH DJ EQ|http://plugin.org.uk/swh-plugins/dj_eq|1
ANALOG_FILTER|FOMP mvclpf1|http://drobilla.net/plugins/fomp/mvclpf1|2
ANALOG_FILTER|FOMP mvclpf4|http://drobilla.net/plugins/fomp/mvclpf4|2
TONE_FILTER|SWH Low Pass IIR|http://plugin.org.uk/swh-plugins/lowpass_iir|1
LIB_PHASER|LFO Phaser|http://plugin.org.uk/swh-plugins/lfoPhaser|2|2
LIB_PHASER2|CS Phaser 1 with LFO|http://drobilla.net/plugins/fomp/cs_phaser1_lfo|2|2
LIB_STEREOPHASER|CS Phaser 1 with LFO|http://drobilla.net/plugins/fomp/cs_phaser1_lfo|2|2
LIB_PHASEWAH|Auto-wah|http://drobilla.net/plugins/fomp/autowah|2|2
LIB_REVERSER|Reverse Delay (5s max)|http://plugin.org.uk/swh-plugins/revdelay|2|2
LIB_REVERSER2|Reverse Delay (5s max)|http://plugin.org.uk/swh-plugins/revdelay|2|2
LIB_REVERSEDELAY|Reverse Delay (5s max)|http://plugin.org.uk/swh-plugins/revdelay|2|2
LIB_TABLEREVDELAY|Reverse Delay (5s max)|http://plugin.org.uk/swh-plugins/revdelay|2|2
LIB_AUTOWAH|Auto-wah|http://drobilla.net/plugins/fomp/autowah|2|2
LIB_WAH|Auto-wah|http://drobilla.net/plugins/fomp/autowah|2|2
LIB_CHORUS_CASCADE|Triple chorus|http://drobilla.net/plugins/fomp/triple_chorus|1|2
LIB_CHORUS_X|Triple chorus|http://drobilla.net/plugins/fomp/triple_chorus|1|2
LIB_CHORUS_XSTEREO|Triple chorus|http://drobilla.net/plugins/fomp/triple_chorus|1|2
LIB_CHORUS_YSTEREO|Triple chorus|http://drobilla.net/plugins/fomp/triple_chorus|1|2
LIB_MSFLANGER|Flanger|http://plugin.org.uk/swh-plugins/flanger|2|2
LIB_ENDLESSPHASER|Bode frequency shifter|http://plugin.org.uk/swh-plugins/bodeShifter|2|2
LIB_PITCHER|AM pitchshifter|http://plugin.org.uk/swh-plugins/amPitchshift|2|2'

if [ "$build" = "--modules" ]; then
    printf '%s\n' "$peers" | cut -d'|' -f1 | uniq
    exit 0
fi
sh "$root/tools/ensure-packages.sh" lilv-utils mda-lv2 swh-lv2 fomp ||
    skip "lilv-utils, mda-lv2, swh-lv2 and fomp are missing and cannot be installed here"
command -v lv2bench >/dev/null 2>&1 || skip "lv2bench (lilv-utils) is not on the PATH"


work=$(mktemp -d "${TMPDIR:-/tmp}/stepcairn-compare-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT INT TERM

# Median of the numbers on standard input (one a line).
median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else print v[int((NR + 1) / 2)] }'
}

# cached KEY COMMAND...: the output of the command, run once per KEY.
cached() {
    file="$work/cache-$(printf '%s' "$1" | tr -c 'A-Za-z0-9' '_')"
    shift
    [ -f "$file" ] || "$@" > "$file"
    cat "$file"
}

# peer_ns URI BLOCK INSTANCES: nanoseconds per stereo frame of one peer.
peer_ns() {
    cached "ns $1 $2" peer_instance_ns "$1" "$2" | awk -v k="$3" '$1 == "nan" { print "nan"; next } { printf "%.3f\n", $1 * k }'
}

# peer_instance_ns URI BLOCK: nanoseconds per frame of one instance.
peer_instance_ns() {
    i=0
    while [ "$i" -lt "$reps" ]; do
        lv2bench -b "$2" -n "$frames" "$1" 2>/dev/null | awk -v uri="$1" '$2 == uri { print $1 }'
        i=$((i + 1))
    done | median | awk -v n="$frames" '$1 == "nan" { print "nan"; next } { printf "%.6f\n", $1 / n * 1e9 }'
}

# peer_ir URI INSTANCES: instructions per stereo frame of one peer at block
# 512, or nan without valgrind (or when not asked for).
peer_ir() {
    if [ "$count_ir" = 0 ] || ! command -v valgrind >/dev/null 2>&1; then
        echo nan
        return
    fi
    cached "ir $1" peer_instance_ir "$1" | awk -v k="$2" '$1 == "nan" { print "nan"; next } { printf "%.1f\n", $1 * k }'
}

# peer_instance_ir URI: instructions per frame of one instance.
peer_instance_ir() {
    a=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null lv2bench -b 512 -n 51200 "$1" 2>&1 |
        awk '/Collected :/ { print $NF }')
    b=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null lv2bench -b 512 -n 102400 "$1" 2>&1 |
        awk '/Collected :/ { print $NF }')
    awk -v a="${a:-0}" -v b="${b:-0}" 'BEGIN { if (b > a) printf "%.4f\n", (b - a) / 51200; else print "nan" }'
}

# ours_from MODULE FILE: "ns32 ns512" of our module on silence, from
# figures in json2tsv.awk's form ("nan" for a figure the file lacks).
ours_from() {
    awk -F '\t' -v m="$1" '
        $2 == "per_frame" && $1 == "Module/" m "/block:32/silence:1/rate:44100" { a = $3 * 1e9 }
        $2 == "per_frame" && $1 == "Module/" m "/block:512/silence:1/rate:44100" { b = $3 * 1e9 }
        END { printf "%s %s\n", (a == "" ? "nan" : sprintf("%.3f", a)), (b == "" ? "nan" : sprintf("%.3f", b)) }' "$2"
}

# ours_ns MODULE: "ns32 ns512" of our module on silence: taken from
# COMPARE_OURS (the figures bench/run.sh measured in the same run) when it
# holds both, else measured here.
ours_ns() {
    if [ -n "${COMPARE_OURS:-}" ] && [ -s "$COMPARE_OURS" ]; then
        got=$(ours_from "$1" "$COMPARE_OURS")
        case "$got" in
        *nan*) ;;
        *) echo "$got"; return ;;
        esac
    fi
    for prog in "$build"/bench/*_bench; do
        [ -x "$prog" ] || continue
        if "$prog" --benchmark_list_tests --benchmark_filter="^Module/$1/" 2>/dev/null | grep -q .; then
            "$prog" --benchmark_filter="^Module/$1/block:(32|512)/silence:1/rate:44100\$" --benchmark_repetitions="$reps" \
                --benchmark_report_aggregates_only=true --benchmark_out="$work/ours.json" \
                --benchmark_out_format=json >/dev/null 2>&1 || break
            awk -f "$here/json2tsv.awk" "$work/ours.json" > "$work/ours.tsv"
            ours_from "$1" "$work/ours.tsv"
            return
        fi
    done
    echo "nan nan"
}

: > "$work/figures.tsv"
modules=${COMPARE_MODULES:-$(printf '%s\n' "$peers" | cut -d'|' -f1 | uniq)}
for m in $modules; do
    printf '%s\n' "$peers" | grep "^$m|" > "$work/rows"
    while IFS='|' read -r mod label uri k target; do
        p32=$(peer_ns "$uri" 32 "$k")
        p512=$(peer_ns "$uri" 512 "$k")
        pir=$(peer_ir "$uri" "$k")
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$mod" "$label" "$k" "$p32" "$p512" "$pir" "${target:-2}" >> "$work/peers.tsv"
    done < "$work/rows"
    set -- $(ours_ns "$m")
    awk -F '\t' -v m="$m" -v o32="$1" -v o512="$2" 'BEGIN { OFS = "\t" } $1 == m { print $1, $2, $3, $4, $5, o32, o512, $6, $7 }' \
        "$work/peers.tsv" >> "$work/figures.tsv"
done

echo "Debian LV2 peers and our modules, both on silence (ns per stereo frame; lv2bench, $frames frames)"
awk -F '\t' '
    BEGIN {
        printf "%-11s %-27s %2s %9s %9s %9s %9s %8s %6s %s\n", "module", "peer", "x", "peer/32", "peer/512",
               "ours/32", "ours/512", "ours/peer", "target", "status, peer Ir/frame"
    }
    {
        ratio = ($5 > 0 && $7 != "nan" && $5 != "nan") ? $7 / $5 : -1
        first = !($1 in seen); seen[$1] = 1
        judged = $9 != "-"
        verdict = ratio < 0 || !judged ? "n/a" : (ratio <= $9 + 0 ? "ok" : "MISS")
        printf "%-11s %-27s %2s %9s %9s %9s %9s %8s %6s %s\n", first ? $1 : "", $2, $3, $4, $5,
               first ? $6 : "", first ? $7 : "", ratio < 0 ? "n/a" : sprintf("%.2f", ratio), judged ? sprintf("%.2f", $9) : "-", verdict " " $8
    }' "$work/figures.tsv"

if [ -n "$tsv" ]; then
    cp "$work/figures.tsv" "$tsv"
fi
