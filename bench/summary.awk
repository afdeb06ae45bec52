# The summary table of `make bench` (see bench/run.sh). Input files, in
# this order:
#   bench/figures.txt          which figures to show, with their targets
#   RESULTS/figures.tsv        every benchmark result (bench/json2tsv.awk)
#   RESULTS/instructions.tsv   instructions per stereo frame (callgrind)
#   RESULTS/peers.tsv          the Debian peers (bench/compare.sh)
# Variables: cpu, load, results (the folder of the raw results), valgrind
# (1 when instructions were counted), instructions ("all" when every module
# figure was counted), peersnote (why the peers are missing, if they are),
# reps and mintime (the repetitions of the summarised figures and the least
# time of each), filter (BENCH_FILTER: when set, the figures that did not
# run are left out, not counted as missing).

function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }

# The value of a counter, or "" when missing.
function get(run, counter) { return value[run SUBSEP counter] }

# Nanoseconds per frame of a run, with one decimal, or "-".
function ns(run,    v) {
    v = get(run, "per_frame")
    return v == "" ? "-" : sprintf("%.1f", v * 1e9)
}

# Percent of one core that a run takes in real time at the rate, or "-".
function budget(run, rate,    v) {
    v = get(run, "per_frame")
    return v == "" ? "-" : sprintf("%.3f", v * rate * 100)
}

function fixed(v, fmt) { return v == "" ? "-" : sprintf(fmt, v) }

function num(s) { return s == "-" || s == "" ? -1 : s + 0 }

function verdict(v, t, sense) {
    if (v == "" || t == "-" || t == "")
        return ""
    if (sense == "min")
        return v + 0 >= t + 0 ? "ok" : "MISS"
    return v + 0 <= t + 0 ? "ok" : "MISS"
}

BEGIN { FS = "\t"; file = 0; nfig = 0 }

FNR == 1 { file++ }

file == 1 {
    if ($0 ~ /^[ \t]*(#|$)/)
        next
    n = split($0, f, "|")
    for (i = 1; i <= n; i++)
        f[i] = trim(f[i])
    nfig++
    kind[nfig] = f[1]; label[nfig] = f[2]; bench[nfig] = f[3]
    if (f[1] == "module") {
        target[nfig] = f[4]
    } else if (f[1] == "ratio") {
        counter[nfig] = f[4]; bench2[nfig] = f[5]; counter2[nfig] = f[6]; target[nfig] = f[7]; sense[nfig] = f[8]
    } else {
        counter[nfig] = f[4]; scale[nfig] = f[5]; unit[nfig] = f[6]; target[nfig] = f[7]; sense[nfig] = f[8]
    }
    next
}

file == 2 || file == 3 { value[$1 SUBSEP $2] = $3; next }

# module, peer, instances, peer 32, peer 512, ours 32, ours 512, peer Ir,
# ratio target (2 when absent, "-" for none)
file == 4 {
    np[$1]++
    peerName[$1, np[$1]] = $2; peer512[$1, np[$1]] = $5; ours512[$1] = $7; peerIr[$1, np[$1]] = $8
    peerTarget[$1, np[$1]] = NF >= 9 && $9 != "" ? $9 : 2
    next
}

# "peer Ir  Ir x" of peer k of module m: its instructions per frame and ours
# on silence over them.
function irPair(m, k, ours,    p) {
    p = peerIr[m, k]
    if (p == "" || p == "nan" || p + 0 <= 0)
        return sprintf("%7s %6s", "-", "-")
    return sprintf("%7.0f %6s", p, ours == "" ? "-" : sprintf("%.1f", ours / p))
}

END {
    misses = 0
    print "Stepcairn benchmark summary"
    print "CPU: " cpu
    print "Load average (1, 5, 15 min): " load
    printf "Times are CPU time, the median of %s runs of at least %s s. Input: seeded stereo noise at -12 dBFS\n", reps, mintime
    print "(or silence), 120 BPM."
    if (filter != "")
        print "Only the benchmarks BENCH_FILTER matches ran: " filter
    print ""
    print "Modules (each with its most expensive options and all five parameters moving every 32 samples):"
    print "  ns/frame: nanoseconds per stereo frame at host block 32 or 512, 44.1 kHz (noise, silence) and 96 kHz"
    print "  %core: share of one core in real time at block 512 (44.1 kHz, 96 kHz); p99, max us: 99th percentile"
    print "  and longest 512-block (thread CPU time) of 5 s at 44.1 kHz; Ir: instructions per stereo frame at"
    if (instructions == "all")
        print "  block 512 (callgrind, independent of the load)"
    else
        print "  block 512 (callgrind, independent of the load), counted for the figures with an instruction target"
    print "  target: ns/frame at block 512 (the slower of noise and silence); peer: the Debian LV2 plug-in(s)"
    print "  timed in the same run on silence (bench/compare.sh), x peer = ours / peer on silence at block 512;"
    print "  peer Ir: the peer's instructions per stereo frame, Ir x = ours on silence / the peer's (both counted"
    print "  with BENCH_INSTRUCTIONS=all)"
    print ""
    printf "%-15s %7s %7s %7s %7s %7s %7s %6s %7s %6s %6s %5s %6s  %-26s %7s %6s %s\n", "module", "n32", "n512",
           "s512", "96k512", "%c44k", "%c96k", "p99 us", "max us", "Ir", "target", "ratio", "status", "peer", "peer512",
           "x peer", "peer Ir   Ir x  peer status"
    for (i = 1; i <= nfig; i++) {
        if (kind[i] != "module")
            continue
        b = bench[i]
        r44 = "/rate:44100"
        n32 = ns(b "/block:32/silence:0" r44); n512 = ns(b "/block:512/silence:0" r44)
        s512 = ns(b "/block:512/silence:1" r44); h512 = ns(b "/block:512/silence:0/rate:96000")
        c44 = budget(b "/block:512/silence:0" r44, 44100); c96 = budget(b "/block:512/silence:0/rate:96000", 96000)
        mx = fixed(get(b "/block:512/silence:0" r44, "max_block_us"), "%.1f")
        p99 = fixed(get(b "/block:512/silence:0" r44, "p99_block_us"), "%.1f")
        ir = fixed(get(b "/block:512/silence:0" r44, "instructions_per_frame"), "%.0f")
        worst = num(n512) > num(s512) ? num(n512) : num(s512)
        if (filter != "" && worst < 0 && n32 == "-")
            continue
        t = target[i]
        ratio = (t != "-" && worst >= 0) ? sprintf("%.2f", worst / t) : "-"
        status = worst < 0 ? "no figure" : (ratio == "-" ? "" : (ratio + 0 <= 1 ? "ok" : "MISS"))
        if (status ~ /MISS|no figure/) misses++
        m = b; sub(/^Module\//, "", m)
        irs = get(b "/block:512/silence:1" r44, "instructions_per_frame")
        pname = ""; p512 = ""; xp = ""; pstatus = ""
        if (np[m] > 0) {
            pname = peerName[m, 1]; p = peer512[m, 1]
            p512 = p == "nan" ? "n/a" : sprintf("%.1f", p)
            if (p + 0 > 0 && ours512[m] != "nan") {
                xp = sprintf("%.2f", ours512[m] / p)
                pstatus = peerTarget[m, 1] == "-" ? "" : (xp + 0 <= peerTarget[m, 1] + 0 ? "ok" : "MISS")
                if (pstatus == "MISS") misses++
            }
        }
        printf "%-15s %7s %7s %7s %7s %7s %7s %6s %7s %6s %6s %5s %6s  %-26s %7s %6s %s %s\n", label[i], n32, n512,
               s512, h512, c44, c96, p99, mx, ir, t, ratio, status, pname, p512, xp, (np[m] > 0 ? irPair(m, 1, irs) : ""),
               pstatus
        for (k = 2; k <= np[m]; k++) {
            p = peer512[m, k]; xp = ""; pstatus = ""
            if (p + 0 > 0 && ours512[m] != "nan") {
                xp = sprintf("%.2f", ours512[m] / p)
                pstatus = peerTarget[m, k] == "-" ? "" : (xp + 0 <= peerTarget[m, k] + 0 ? "ok" : "MISS")
                if (pstatus == "MISS") misses++
            }
            printf "%-15s %7s %7s %7s %7s %7s %7s %6s %7s %6s %6s %5s %6s  %-26s %7s %6s %s %s\n", "", "", "", "", "",
                   "", "", "", "", "", "", "", "", peerName[m, k], p == "nan" ? "n/a" : sprintf("%.1f", p), xp,
                   irPair(m, k, irs), pstatus
        }
    }
    if (peersnote != "")
        print "  " peersnote
    if (valgrind != 1)
        print "  valgrind could not be installed: no instruction counts."

    # The whole plug-in, block by block.
    print ""
    print "Whole plug-in through the AAX stand-in host (Plugin/WorstCase: every lane patterned, FX lanes on REVERB,"
    print "DELAY, REVERB 2 and DISTORTION user slots with motions and ties; see bench/plugin_bench.cpp):"
    print "  xRT: real-time factor on one core; %core: its inverse; block times over 60 s (block 512) or 10 s"
    print "  of audio at 44.1 kHz, in thread CPU time: median, 99th percentile, longest, longest after the"
    print "  first second (us); wall: the same blocks by the wall clock (includes time preempted by other work)"
    printf "%6s %8s %8s %7s %8s %8s %7s %8s %8s %8s %8s %9s %9s %7s\n", "block", "ns44k", "xRT44k", "%core", "ns96k",
           "xRT96k", "%core", "median", "p99", "max", "max>1s", "wall p99", "wall max", "Ir"
    split("32 64 128 256 512 1024 4096", blocks, " ")
    for (j = 1; j <= 7; j++) {
        r44 = "Plugin/WorstCase/block:" blocks[j] "/rate:44100"
        r96 = "Plugin/WorstCase/block:" blocks[j] "/rate:96000"
        if (get(r44, "per_frame") == "" && get(r96, "per_frame") == "")
            continue
        x44 = get(r44, "realtime_factor"); x96 = get(r96, "realtime_factor")
        printf "%6s %8s %8s %7s %8s %8s %7s %8s %8s %8s %8s %9s %9s %7s\n", blocks[j], ns(r44), fixed(x44, "%.0f"),
               budget(r44, 44100), ns(r96), fixed(x96, "%.0f"), budget(r96, 96000),
               fixed(get(r44, "median_block_us"), "%.1f"), fixed(get(r44, "p99_block_us"), "%.1f"),
               fixed(get(r44, "max_block_us"), "%.1f"), fixed(get(r44, "max_late_block_us"), "%.1f"),
               fixed(get(r44, "wall_p99_block_us"), "%.1f"), fixed(get(r44, "wall_max_block_us"), "%.1f"),
               fixed(get(r44, "instructions_per_frame"), "%.0f")
    }

    # Single figures and ratios with their targets.
    header = 0
    for (i = 1; i <= nfig; i++) {
        if (kind[i] != "value" && kind[i] != "ratio")
            continue
        if (kind[i] == "ratio") {
            a = get(bench[i], counter[i]); d = get(bench2[i], counter2[i])
            v = (a == "" || d == "" || d + 0 == 0) ? "" : a / d
            u = "x"
        } else {
            v = get(bench[i], counter[i])
            if (v != "") v = v * scale[i]
            u = unit[i]
        }
        if (filter != "" && v == "")
            continue
        if (!header) {
            print ""
            printf "%-62s %10s %6s %8s %s\n", "figure", "value", "unit", "target", "status"
            header = 1
        }
        t = target[i]
        st = v == "" ? "no figure" : verdict(v, t, sense[i])
        # A peer that could not be run here (bench/aubio_compare.sh says why)
        # is not a miss of ours.
        if (v == "" && (bench[i] ~ /^Peer\// || bench2[i] ~ /^Peer\//))
            st = "n/a (peer not run)"
        if (st == "MISS" || st == "no figure") misses++
        tt = t == "-" ? "-" : (sense[i] == "min" ? ">= " t : "<= " t)
        printf "%-62s %10s %6s %8s %s\n", label[i], v == "" ? "-" : sprintf("%.3g", v), u, tt, st
    }
    print ""
    print "Every result: " results " (one .json and .txt per program, figures.tsv, instructions.tsv,"
    print "compare.txt with the peers' own table)."
    if (misses > 0)
        print misses " figure(s) miss their target."
    else if (filter != "")
        print "Every figure that ran meets its target."
    else
        print "Every figure meets its target."
}
