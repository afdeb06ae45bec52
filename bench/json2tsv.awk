# Flattens the JSON output of a Google Benchmark program
# (--benchmark_out_format=json) into lines of
#   NAME <TAB> KEY <TAB> VALUE
# one per numeric field of each result (real_time, cpu_time, iterations,
# every counter such as per_frame), plus NAME <TAB> time_unit <TAB> UNIT.
# NAME is the benchmark's run name without "/iterations:N" and similar
# suffixes. Of repeated runs only the median aggregate is kept (under the
# run name); without repetitions the single result is taken.
#
#   awk -f bench/json2tsv.awk results.json > results.tsv

function flush(    k) {
    if (name != "" && (aggregate == "" || aggregate == "median")) {
        for (k in field)
            printf "%s\t%s\t%s\n", name, k, field[k]
        if (unit != "")
            printf "%s\t%s\t%s\n", name, "time_unit", unit
    }
    name = ""; aggregate = ""; unit = ""; error = 0
    delete field
}

function clean(n) {
    sub(/\/(iterations|repeats|min_time|real_time|manual_time|threads):[^\/]*.*$/, "", n)
    return n
}

BEGIN { inBenchmarks = 0; name = ""; aggregate = ""; unit = "" }

/"benchmarks": \[/ { inBenchmarks = 1; next }
!inBenchmarks { next }

/^ *\{ *$/ { flush(); next }
/^ *\} *,? *$/ { flush(); next }

{
    line = $0
    if (match(line, /"[^"]+": /) == 0)
        next
    key = substr(line, RSTART + 1, RLENGTH - 4)
    value = substr(line, RSTART + RLENGTH)
    sub(/,[ \t]*$/, "", value)
    if (value ~ /^"/) {
        gsub(/^"|"$/, "", value)
        if (key == "run_name") name = clean(value)
        else if (key == "name" && name == "") name = clean(value)
        else if (key == "aggregate_name") aggregate = value
        else if (key == "time_unit") unit = value
        next
    }
    if (key == "error_occurred" && value == "true") { name = ""; next }
    if (value ~ /^-?[0-9.]+([eE][-+]?[0-9]+)?$/ && key != "family_index" && key != "per_family_instance_index" \
        && key != "repetitions" && key != "repetition_index" && key != "threads")
        field[key] = value
}

END { flush() }
