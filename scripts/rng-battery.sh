#!/usr/bin/env bash
# Puts the game's random source through dieharder and writes a report: every
# test's p-value and verdict, the command, the machine and the run time.
#
#   scripts/rng-battery.sh [--quick] [--par PATH] [--report FILE]
#
# Without --quick: dieharder's whole standard battery (-a), which takes well
# over an hour; the report goes to docs/rng-battery.md unless --report says
# otherwise. --quick: a handful of tests that take seconds, for CI; its report
# goes to standard output unless --report says otherwise.
#
# Every WEAK result is run again on its own with twice (then four times) the
# p-samples, and at least 100: dieharder's final KS test over one or two
# p-values is void (its mt19937 "fails" dab_dct with -p 2 most times). A
# test that still reads WEAK after that, or any FAILED result, makes the exit
# code 1.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
par=build/tools/morvessa-par
report=
while [ $# -gt 0 ]; do
    case "$1" in
        --quick) quick=1 ;;
        --par) par="$2"; shift ;;
        --report) report="$2"; shift ;;
        *) echo "usage: $0 [--quick] [--par PATH] [--report FILE]" >&2; exit 2 ;;
    esac
    shift
done
[ -x "$par" ] || { echo "no morvessa-par at $par (build it first)" >&2; exit 2; }
command -v dieharder >/dev/null || { echo "dieharder is not installed (apt-get install dieharder)" >&2; exit 2; }
[ -n "$report" ] || [ $quick -eq 1 ] || report=docs/rng-battery.md

work=$(mktemp -d /tmp/morvessa-rng.XXXXXX)
trap 'rm -rf "$work"' EXIT

# dieharder's test numbers by the names its results carry.
declare -A number=(
    [diehard_birthdays]=0 [diehard_operm5]=1 [diehard_rank_32x32]=2 [diehard_rank_6x8]=3
    [diehard_bitstream]=4 [diehard_opso]=5 [diehard_oqso]=6 [diehard_dna]=7
    [diehard_count_1s_str]=8 [diehard_count_1s_byt]=9 [diehard_parking_lot]=10
    [diehard_2dsphere]=11 [diehard_3dsphere]=12 [diehard_squeeze]=13 [diehard_sums]=14
    [diehard_runs]=15 [diehard_craps]=16 [marsaglia_tsang_gcd]=17
    [sts_monobit]=100 [sts_runs]=101 [sts_serial]=102
    [rgb_bitdist]=200 [rgb_minimum_distance]=201 [rgb_permutations]=202 [rgb_lagged_sum]=203
    [rgb_kstest_test]=204 [dab_bytedistrib]=205 [dab_dct]=206 [dab_filltree]=207
    [dab_filltree2]=208 [dab_monobit2]=209
)

# One dieharder run on the stream; its output to $1, the rest of the
# arguments to dieharder. The stream's writer ends when dieharder closes the
# pipe, so only dieharder's status counts.
battery() {
    local out="$1"; shift
    local cmd=("$par" --rng-stream)
    set +o pipefail
    "${cmd[@]}" 2>/dev/null | dieharder -g 200 "$@" >"$out" 2>&1
    local status=${PIPESTATUS[1]}
    set -o pipefail
    return "$status"
}

# The result rows: name ntuple tsamples psamples p-value verdict.
rows() {
    awk -F'|' 'NF >= 6 && $1 ~ /^ *[a-z]/ && $5 ~ /[0-9]/ {
        for (i = 1; i <= 6; ++i) gsub(/ /, "", $i)
        print $1, $2, $3, $4, $5, $6 }' "$1"
}

if [ $quick -eq 1 ]; then
    # Cheap tests that still see bias, short cycles and byte structure.
    selection=("-d 0 -p 20" "-d 2 -p 10" "-d 100 -p 20" "-d 101 -p 20" "-d 200 -n 8 -p 20")
    battery_label="quick subset: ${#selection[@]} tests"
else
    selection=("-a")
    battery_label="dieharder's whole standard battery (-a)"
fi

started=$(date -u +%s)
: >"$work/all.txt"
for args in "${selection[@]}"; do
    # shellcheck disable=SC2086 # the arguments are words on purpose
    battery "$work/run.txt" $args || { cat "$work/run.txt" >&2; echo "dieharder $args did not finish" >&2; exit 1; }
    cat "$work/run.txt" >>"$work/all.txt"
done
finished=$(date -u +%s)

# WEAK results again, alone, with more p-samples, until they pass or fail.
status=0
: >"$work/reruns.txt"
: >"$work/rerun-rows.txt"
while read -r name ntup tsamples psamples pvalue verdict; do
    [ "$verdict" = WEAK ] || continue
    n=${number[$name]:-}
    [ -n "$n" ] || { echo "unknown test $name" >&2; status=1; continue; }
    settled=
    for factor in 2 4; do
        p=$((psamples * factor))
        [ "$p" -ge $((50 * factor)) ] || p=$((50 * factor))
        args=(-d "$n" -n "$ntup" -p "$p")
        battery "$work/rerun.txt" "${args[@]}" || { cat "$work/rerun.txt" >&2; status=1; break; }
        {
            echo "## WEAK $name (ntuple $ntup, p = $pvalue): dieharder -g 200 ${args[*]}"
            cat "$work/rerun.txt"
        } >>"$work/reruns.txt"
        # The row of the same ntuple (sts_serial reports all of its own).
        again=$(rows "$work/rerun.txt" | awk -v t="$ntup" -v n="$name" '$1 == n && $2 == t { print; exit }')
        [ -n "$again" ] || again=$(rows "$work/rerun.txt" | head -1)
        echo "$name $ntup $pvalue ${args[*]} $(echo "$again" | awk '{ print $5, $6 }')" >>"$work/rerun-rows.txt"
        settled=$(echo "$again" | awk '{ print $6 }')
        [ "$settled" = WEAK ] || break
    done
    [ "$settled" = PASSED ] || status=1
done < <(rows "$work/all.txt")
rows "$work/all.txt" | awk '$6 == "FAILED" { bad = 1 } END { exit bad }' || status=1

total=$(rows "$work/all.txt" | wc -l)
passed=$(rows "$work/all.txt" | awk '$6 == "PASSED"' | wc -l)
weak=$(rows "$work/all.txt" | awk '$6 == "WEAK"' | wc -l)
failed=$(rows "$work/all.txt" | awk '$6 == "FAILED"' | wc -l)
seconds=$((finished - started))
model=$(lscpu | sed -n 's/^Model name: *//p' | head -1)

{
    echo "# The random source through dieharder"
    echo
    echo "The game's source (xoshiro256** mixed with a system-clock reading before every"
    echo "draw, built as the game builds it) as 32-bit words from \`morvessa-par --rng-stream\`,"
    echo "each word one reel draw's uniform value scaled to 32 bits."
    echo
    echo "- Battery: $battery_label"
    echo "- Command: \`scripts/rng-battery.sh$([ $quick -eq 1 ] && echo ' --quick')\`, i.e."
    for args in "${selection[@]}"; do
        echo "  \`morvessa-par --rng-stream | dieharder -g 200 $args\`"
    done
    echo "- Machine: $(nproc) cores, ${model:-unknown CPU}, $(uname -sr)"
    echo "- dieharder $(dpkg-query -W -f='${Version}' dieharder 2>/dev/null || echo '?')"
    echo "- Started $(date -u -d "@$started" '+%Y-%m-%d %H:%M:%S UTC'), run time $((seconds / 3600))h $((seconds % 3600 / 60))m $((seconds % 60))s (before the reruns)"
    echo "- Results: $total; $passed PASSED, $weak WEAK, $failed FAILED"
    echo
    echo "| Test | ntuple | tsamples | psamples | p-value | Verdict |"
    echo "|---|---:|---:|---:|---:|---|"
    rows "$work/all.txt" | awk '{ printf "| %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6 }'
    echo
    if [ "$weak" -eq 0 ]; then
        echo "No WEAK results, so nothing was run again."
    else
        echo "## WEAK results, run again alone with more p-samples"
        echo
        echo "| Test | ntuple | p-value in the battery | Rerun | p-value | Verdict |"
        echo "|---|---:|---:|---|---:|---|"
        awk '{ args = $4; for (i = 5; i <= NF - 2; ++i) args = args " " $i
               printf "| %s | %s | %s | `dieharder -g 200 %s` | %s | %s |\n", $1, $2, $3, args, $(NF-1), $NF }' \
            "$work/rerun-rows.txt"
    fi
    echo
    echo "Verdict: $([ $status -eq 0 ] && echo 'no test failed; every WEAK result passed when run again.' || echo 'NOT PASSED: see the rows above.')"
    echo
    echo "## Raw output"
    echo
    echo '```'
    cat "$work/all.txt"
    if [ -s "$work/reruns.txt" ]; then
        echo
        cat "$work/reruns.txt"
    fi
    echo '```'
} >"$work/report.md"
if [ -n "$report" ]; then cp "$work/report.md" "$report"; else cat "$work/report.md"; fi
exit $status
